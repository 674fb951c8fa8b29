#pragma once
// The spot history, native spot information and web spot information modules. So far each
// screen is a titled page that keeps what it was configured with; their content is still to
// come. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVSpotHistoryViewController : public KLVBaseViewController {
public:
    KLVSpotHistoryViewController() { setTitle("History"); }
    void configureWithSpotID(const std::string& spotID) { spotID_ = spotID; }
    void configureWithCoordinate(KLVCoordinate2D coordinate) { coordinate_ = coordinate; }
    const std::optional<std::string>& spotID() const { return spotID_; }
    const std::optional<KLVCoordinate2D>& coordinate() const { return coordinate_; }
    std::string debugName() const override { return "KLVSpotHistoryViewController"; }

private:
    std::optional<std::string> spotID_;
    std::optional<KLVCoordinate2D> coordinate_;
};

class KLVSpotHistoryAssembly {
public:
    std::shared_ptr<KLVSpotHistoryViewController> viewSpotHistory();
    // The history of a spot by its id, or of a point on the map by its coordinate.
    std::shared_ptr<KLVSpotHistoryViewController> viewSpotHistoryForSpot(const KLVSpotViewModel& spot);
    KLVSpotHistoryViewController* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVSpotHistoryViewController> view_;
};

class KLVSpotInfoViewController : public KLVBaseViewController {
public:
    KLVSpotInfoViewController() { setTitle("Spot info"); }
    void configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) {
        spotID_ = spotID;
        coordinate_ = coordinate;
    }
    const std::string& spotID() const { return spotID_; }
    KLVCoordinate2D coordinate() const { return coordinate_; }
    std::string debugName() const override { return "KLVSpotInfoViewController"; }

private:
    std::string spotID_;
    KLVCoordinate2D coordinate_;
};

class KLVSpotInfoAssembly {
public:
    std::shared_ptr<KLVSpotInfoViewController> viewSpotInfo();
    KLVSpotInfoViewController* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVSpotInfoViewController> view_;
};

class KlvSpotInfoWebViewController : public KLVBaseViewController {
public:
    explicit KlvSpotInfoWebViewController(std::string spotID) : spotID_(std::move(spotID)) { setTitle("Spot info"); }
    const std::string& spotID() const { return spotID_; }
    std::string debugName() const override { return "KlvSpotInfoWebViewController"; }

private:
    std::string spotID_;
};

class KlvSpotInfoWebAssembly {
public:
    std::shared_ptr<KlvSpotInfoWebViewController> moduleWithSpotId(const std::string& spotID) {
        return std::make_shared<KlvSpotInfoWebViewController>(spotID);
    }
};

}  // namespace kelvra
