#pragma once
// What shows the progress of an image download: a fraction (0…1, none before anything arrived)
// and, where the view can show it, the total size in bytes. Views that show progress derive from
// it; the image loading code feeds them. Main thread only.

#include <optional>

namespace kelvra {

class YQImageLoaderProgress {
public:
    virtual ~YQImageLoaderProgress() = default;
    virtual const std::optional<double>& progress() const = 0;
    virtual void setProgress(std::optional<double> progress) = 0;
    // Optional: views without a size label keep none.
    virtual std::optional<double> fileSize() const { return std::nullopt; }
    virtual void setFileSize(std::optional<double> /*bytes*/) {}
};

}  // namespace kelvra
