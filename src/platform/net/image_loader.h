#pragma once
// Images for views: URL → decoded image, through a memory cache of decoded images and the disk
// cache and transfers of `ImageDataLoader`.
//
// The image type belongs to the drawing layer; it instantiates `ImageLoader<Image>` with a
// decoder (bytes → image, run on a background queue) and a cost function (for the memory cache's
// limit, e.g. the image's bytes). `Image` must be cheap to copy (a shared handle).
//
// Threads: completions run on the main queue. A memory hit asked for on the main thread is
// answered before `loadImage` returns. After `cancel(token)` or `cancelLoading(target)` returns,
// the cancelled completion never starts. A load for a target (the view that shows the image)
// replaces the target's earlier load: that one's completion never runs.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/thread_check.h"
#include "platform/net/image_data_loader.h"
#include "platform/store/memory_cache.h"

namespace kelvra::net {

template <class Image>
class ImageLoader {
public:
    using Decoder = std::function<Result<Image>(const Data&)>;
    using CostFunction = std::function<std::size_t(const Image&)>;
    using Completion = std::function<void(Result<Image>)>;
    using Token = std::uint64_t;  // 0: answered at once from memory, nothing to cancel

    static constexpr std::size_t kDefaultMemoryCostLimit = 64u << 20;

    ImageLoader(ImageDataLoader& data, Decoder decoder, CostFunction cost = {},
                std::size_t memoryCostLimit = kDefaultMemoryCostLimit)
        : state_(std::make_shared<State>()) {
        state_->data = &data;
        state_->decoder = std::move(decoder);
        state_->cost = std::move(cost);
        state_->memory.setTotalCostLimit(memoryCostLimit);
    }
    ~ImageLoader() {
        std::vector<Token> tokens;
        {
            std::lock_guard lock(state_->mutex);
            for (auto& [token, entry] : state_->live) tokens.push_back(token);
        }
        for (Token token : tokens) cancel(token);
    }
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    Token loadImage(const std::string& url, Completion completion) {
        if (auto image = state_->memory.object(url)) {
            if (isMainThread()) {
                completion(*image);
                return 0;
            }
        }
        Token token;
        {
            std::lock_guard lock(state_->mutex);
            token = state_->nextToken++;
            state_->live[token] = Entry{0, nullptr, std::move(completion)};
        }
        if (auto image = state_->memory.object(url)) {
            deliver(state_, token, *image);
            return token;
        }
        std::weak_ptr<State> weak = state_;
        auto dataToken = state_->data->load(url, globalQueue(QualityOfService::UserInitiated),
                                            [weak, token, url](Result<ImageDataLoader::Bytes> bytes) {
            auto state = weak.lock();
            if (!state) return;
            if (!bytes) {
                deliver(state, token, bytes.error());
                return;
            }
            Result<Image> image = state->decoder(**bytes);
            if (image) state->memory.setObject(url, *image, state->cost ? state->cost(*image) : (*bytes)->size());
            deliver(state, token, std::move(image));
        });
        {
            std::lock_guard lock(state_->mutex);
            if (auto it = state_->live.find(token); it != state_->live.end()) it->second.dataToken = dataToken;
        }
        return token;
    }

    // Loads for `target`, replacing its earlier load.
    Token loadImage(const void* target, const std::string& url, Completion completion) {
        cancelLoading(target);
        Token token = loadImage(url, std::move(completion));
        if (token != 0) {
            std::lock_guard lock(state_->mutex);
            if (state_->live.count(token)) {
                state_->live[token].target = target;
                state_->targets[target] = token;
            }
        }
        return token;
    }

    void cancelLoading(const void* target) {
        Token token = 0;
        {
            std::lock_guard lock(state_->mutex);
            auto it = state_->targets.find(target);
            if (it == state_->targets.end()) return;
            token = it->second;
        }
        cancel(token);
    }

    void cancel(Token token) {
        ImageDataLoader::Token dataToken = 0;
        Completion dropped;
        {
            std::lock_guard lock(state_->mutex);
            auto it = state_->live.find(token);
            if (it == state_->live.end()) return;
            dataToken = it->second.dataToken;
            if (it->second.target) state_->targets.erase(it->second.target);
            dropped = std::move(it->second.completion);
            state_->live.erase(it);
        }
        if (dataToken) state_->data->cancel(dataToken);
    }

    std::optional<Image> cachedImage(const std::string& url) const { return state_->memory.object(url); }
    // Puts an image the program already has (a picture it just uploaded, say) into the memory
    // cache under `url`, so that a later load of that address answers without a transfer.
    void storeImage(const std::string& url, const Image& image) {
        state_->memory.setObject(url, image, state_->cost ? state_->cost(image) : 0);
    }
    void removeAllFromMemory() { state_->memory.removeAllObjects(); }

private:
    struct Entry {
        ImageDataLoader::Token dataToken = 0;
        const void* target = nullptr;
        Completion completion;
    };
    struct State {
        ImageDataLoader* data = nullptr;
        Decoder decoder;
        CostFunction cost;
        store::MemoryCache<Image> memory;
        std::mutex mutex;
        Token nextToken = 1;
        std::map<Token, Entry> live;
        std::map<const void*, Token> targets;
    };

    static void deliver(const std::shared_ptr<State>& state, Token token, Result<Image> result) {
        MainQueue::shared().async([state, token, result = std::move(result)]() mutable {
            Completion completion;
            {
                std::lock_guard lock(state->mutex);
                auto it = state->live.find(token);
                if (it == state->live.end()) return;  // cancelled or replaced
                completion = std::move(it->second.completion);
                if (it->second.target) state->targets.erase(it->second.target);
                state->live.erase(it);
            }
            if (completion) completion(std::move(result));
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace kelvra::net
