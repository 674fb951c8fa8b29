#pragma once
// The current readings of one weather station, asked of the backend ("getMeteostationData").
// The readings are the station's rows of the last hours, as `KLVMeteostationData`.
//
// Threads: callable from any thread; the promise settles on the main queue.

#include <memory>
#include <string>

#include "app/data/klv_meteostation_data.h"
#include "platform/foundation/promise.h"

namespace kelvra {

class KwsWebService;

class KLVMeteostationsServiceInterface {
public:
    virtual ~KLVMeteostationsServiceInterface() = default;
    virtual Promise<std::shared_ptr<const KLVMeteostationData>> loadMeteostationDataForID(
        const std::string& meteostationID) = 0;
};

class KlvMeteostationService final : public KLVMeteostationsServiceInterface {
public:
    // Over the shared transport; made once.
    static std::shared_ptr<KlvMeteostationService> sharedInstance();
    explicit KlvMeteostationService(std::shared_ptr<KwsWebService> webService);

    // Rejects with the backend's error, or the unknown error for a reply without rows.
    Promise<std::shared_ptr<const KLVMeteostationData>> loadMeteostationDataForID(
        const std::string& meteostationID) override;

private:
    const std::shared_ptr<KwsWebService> webService_;
};

}  // namespace kelvra
