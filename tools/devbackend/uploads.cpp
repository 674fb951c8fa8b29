// Uploaded pictures (reports, posts, profiles): the RPC "uploadImage" keeps the bytes and answers
// where they are served.
//
//   uploadImage   multipart "imageFormKey", form "type"
//                 {"url", "imagePath", "previewImagePath", "size": bytes, "type"}
//   GET /uploads/N.jpg, /uploads/N.png           the picture as uploaded
//   GET /uploads/preview/N.jpg, .../N.png        the same bytes (no resizing here)
//
// The newest 64 uploads are kept in memory; an older address answers 404. The addresses use the
// request's Host header, so a client reaches them through the address it called.

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "devbackend/backend.h"

namespace kelvra::devbackend {
namespace {

constexpr std::size_t kKeptUploads = 64;

struct Upload {
    long long number = 0;
    std::string bytes;
    bool png = false;
};

class UploadStore {
public:
    explicit UploadStore(Backend&) {}

    long long add(std::string bytes, bool png) {
        std::lock_guard lock(mutex_);
        uploads_.push_back({next_, std::move(bytes), png});
        if (uploads_.size() > kKeptUploads) uploads_.pop_front();
        return next_++;
    }

    std::optional<Upload> find(long long number) const {
        std::lock_guard lock(mutex_);
        for (const auto& upload : uploads_)
            if (upload.number == number) return upload;
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Upload> uploads_;
    long long next_ = 1;
};

bool looksLikePng(const std::string& bytes) { return bytes.rfind("\x89PNG", 0) == 0; }

const Family kUploads("uploads", [](Registry& r) {
    r.method("uploadImage", [](const RpcCall& call) {
        if (!call.request().has_file("imageFormKey")) return RpcReply::failure("No image");
        auto content = call.request().get_file_value("imageFormKey").content;
        if (content.empty()) return RpcReply::failure("No image");
        const std::size_t size = content.size();
        const bool png = looksLikePng(content);
        const long long number = call.backend().state<UploadStore>().add(std::move(content), png);
        const std::string base = "http://" + call.request().get_header_value("Host") + "/uploads/";
        const std::string name = std::to_string(number) + (png ? ".png" : ".jpg");
        return RpcReply::success({{"url", base + name},
                                  {"imagePath", base + name},
                                  {"previewImagePath", base + "preview/" + name},
                                  {"size", size},
                                  {"type", call.param("type")}});
    });
    r.get(R"(/uploads/(?:preview/)?(\d{1,12})\.(jpg|png))",
          [](Backend& b, const httplib::Request& req, httplib::Response& res) {
              const auto upload = b.state<UploadStore>().find(std::stoll(req.matches[1].str()));
              if (!upload || upload->png != (req.matches[2].str() == "png")) {
                  sendJson(res, failureEnvelope("No such upload"), 404);
                  return;
              }
              res.set_content(upload->bytes, upload->png ? "image/png" : "image/jpeg");
          });
});

}  // namespace
}  // namespace kelvra::devbackend
