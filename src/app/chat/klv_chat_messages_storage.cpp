/*
 * Keeps chat messages on disk, each as an entity holding its chat id and the message as JSON
 * bytes, keyed by local id. Saving goes from message to parser object to JSON text to blob, and
 * loading runs the same way back. Each operation opens the database for itself, and failures are
 * logged and not reported to the caller.
 */
#include "app/chat/klv_chat_messages_storage.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/chat/klv_chat_parsers.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/paths.h"
#include "platform/store/object_database.h"

template <>
struct kelvra::store::EntityTraits<kelvra::KLVChatMessageRealmModel> {
    static const EntitySchema<kelvra::KLVChatMessageRealmModel>& schema() {
        using M = kelvra::KLVChatMessageRealmModel;
        // The function-local static builds the schema once, on first use, even with several
        // threads calling. jsonData is not marked required because an entity may be stored without
        // it.
        static const auto& s = store::lifelong(EntitySchema<M>("KLVChatMessageRealmModel")
                                  .primaryKey("messageLocalId", &M::messageLocalId)
                                  .property("chatId", &M::chatId, kRequired)
                                  .property("jsonData", &M::jsonData));
        return s;
    }
};

namespace kelvra {

namespace {

std::optional<store::ObjectDatabase> chatStorageOpen(const std::filesystem::path& fileURL) {
    auto configuration = store::Configuration::defaultConfiguration();
    configuration.fileURL = fileURL;
    configuration.schemaVersion = KLVChatMessagesStorage::kSchemaVersion;
    configuration.migrationBlock = nullptr;
    configuration.objectClasses = {&store::entitySchema<KLVChatMessageRealmModel>()};
    auto db = store::ObjectDatabase::open(configuration);
    // The failure is logged here, so callers only have to return when they get no database.
    if (!db) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't open realm %@", fileURL.string());
        return std::nullopt;
    }
    return std::move(*db);
}

}  // namespace

void KLVChatMessageRealmModel::setupWithMessage(const KLVChatMessage& message, const std::string& chatId_) {
    // saveMessage turns away messages without a local id beforehand, so on that path the fallback
    // is not used.
    messageLocalId = message.localId.value_or("");
    chatId = chatId_;
    try {
        const auto text = KLVChatMessageParser::defaultParser().backendObjectFromMessage(message).dump();
        jsonData = store::Blob(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Invalid UTF-8 in a text: the entity is kept without its JSON.
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't serialize message %@", std::string(e.what()));
        // Clears bytes left from an earlier setup, so that message() gives nothing instead of
        // outdated content.
        jsonData.reset();
    }
}

std::optional<KLVChatMessage> KLVChatMessageRealmModel::message() const {
    if (!jsonData) return std::nullopt;
    // The view reads the blob's bytes in place, without a copy, so jsonData must stay unchanged
    // while it is parsed.
    const auto object = parseJson(std::string_view(reinterpret_cast<const char*>(jsonData->data()), jsonData->size()));
    if (!object) return std::nullopt;
    return KLVChatMessageParser::defaultParser().messageFromBackendObject(*object);
}

KLVChatMessagesStorage KLVChatMessagesStorage::initWithFilename(const std::string& filename) {
    return KLVChatMessagesStorage(Paths::cachesDirectory() / filename);
}

// A failed open or query gives an empty list, which a caller cannot tell from a chat with nothing
// stored. The query asks for no order.
std::vector<KLVChatMessage> KLVChatMessagesStorage::messagesForChatId(const std::string& chatId) const {
    std::vector<KLVChatMessage> messages;
    auto db = chatStorageOpen(fileURL_);
    if (!db) return messages;
    auto stored = db->objects<KLVChatMessageRealmModel>().filter(store::field("chatId") == chatId).all();
    if (!stored) {
        KLVLogError(stored.error());
        return messages;
    }
    // An entity without JSON, or with JSON that cannot be read, is left out and the rest still
    // load.
    for (const auto& entity : *stored)
        if (auto message = entity.message()) messages.push_back(std::move(*message));
    return messages;
}

void KLVChatMessagesStorage::saveMessage(const KLVChatMessage& message, const std::string& chatId) {
    if (!message.localId) return;  // nothing to key it by
    auto db = chatStorageOpen(fileURL_);
    if (!db) return;
    KLVChatMessageRealmModel entity;
    entity.setupWithMessage(message, chatId);
    // The local id is the primary key, so it alone identifies the entity, whatever the chat id.
    auto written = db->write([&](store::WriteTransaction& write) { return write.addOrUpdate(entity); });
    if (!written) KLVLogError(written.error());
}

void KLVChatMessagesStorage::removeMessageWithLocalId(const std::string& localId) {
    auto db = chatStorageOpen(fileURL_);
    if (!db) return;
    // The return type is spelled out because the two returns, an error and an empty brace, give
    // the compiler no common type to deduce. Returning the error hands a failed removal to the
    // write call.
    auto removed = db->write([&](store::WriteTransaction& write) -> Result<void> {
        auto r = write.removeObject<KLVChatMessageRealmModel>(localId);
        if (!r) return r.error();
        return {};
    });
    if (!removed) KLVLogError(removed.error());
}

}  // namespace kelvra
