#pragma once
// What one spot screen shows: a stored spot by its id, or a free point of the map by its
// position and name. Read in that order everywhere: the id when present, else the position
// (with the name, empty when absent), else nothing.

#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class KlvSpotModuleConfig {
public:
    static std::shared_ptr<KlvSpotModuleConfig> initWithSpotId(std::string spotId) {
        auto config = std::shared_ptr<KlvSpotModuleConfig>(new KlvSpotModuleConfig());
        config->spotId_ = std::move(spotId);
        return config;
    }
    static std::shared_ptr<KlvSpotModuleConfig> initWithCoordinate(KLVCoordinate2D coordinate, std::string name) {
        auto config = std::shared_ptr<KlvSpotModuleConfig>(new KlvSpotModuleConfig());
        config->coordinate_ = coordinate;
        config->name_ = std::move(name);
        return config;
    }

    const std::optional<std::string>& spotId() const { return spotId_; }
    const std::optional<KLVCoordinate2D>& coordinate() const { return coordinate_; }
    const std::optional<std::string>& name() const { return name_; }

private:
    KlvSpotModuleConfig() = default;

    std::optional<std::string> spotId_;
    std::optional<KLVCoordinate2D> coordinate_;
    std::optional<std::string> name_;
};

using KlvSpotModuleConfigPtr = std::shared_ptr<const KlvSpotModuleConfig>;

}  // namespace kelvra
