/*
 * Stands in for the real interactor where a test cares about which requests are made and in what
 * order. Requests that change something append one line of text to a shared list, with the
 * argument folded into the text, and the test compares that list. Nothing is loaded and no result
 * is announced: reads return the spot the test stored beforehand, or fixed answers.
 */
#pragma once
// A forecast module's data side that records what it is asked ("configure 1", "load",
// "load forced", "model 3", ...) and answers with the spot it is given.

#include <optional>
#include <string>
#include <vector>

#include "app/spot/forecast/klv_spot_forecast_interactor.h"

namespace kelvra {

class RecordingForecastInteractor : public KLVSpotForecastInteractorInput {
public:
    std::vector<std::string> calls;
    // Empty until a test fills it; no configure or load call changes it.
    std::optional<KLVSpotViewModel> spot_;
    void configureWithSpotID(const std::string& id) override { calls.push_back("configure " + id); }
    void configureWithCoordinate(KLVCoordinate2D) override { calls.push_back("configure point"); }
    void configureWithCoordinate(KLVCoordinate2D, const std::string& name) override {
        // The name is recorded without the point, so a place named "1" leaves the same entry as
        // spot ID "1".
        calls.push_back("configure " + name);
    }
    void loadForecast(bool force) override { calls.push_back(force ? "load forced" : "load"); }
    void moveTo10dHistory() override { calls.push_back("history page"); }
    void moveToTodayAndFuture() override { calls.push_back("today page"); }
    // The enum goes in as its number, so a model with value 3 is recorded as "model 3".
    void changeModel(KLVForecastModelType model) override { calls.push_back("model " + std::to_string(model)); }
    void selectProfile(const KLVForecastTableProfile::Profile& p) override {
        // The profile must not be null. One without an ID is recorded as "profile ?".
        calls.push_back("profile " + p->colorProfileID.value_or("?"));
    }
    void changeHourSettings() override { calls.push_back("hours"); }
    void disabledWindAlert() override { calls.push_back("disable alert"); }
    void toggleFavorite() override {}
    void clearChatUnreadCount() override { calls.push_back("clear unread"); }
    void handleSelectedColorProfiles(const std::vector<KLVForecastTableProfile::Profile>& profiles) override {
        // Keeps just the count: two chosen profiles give "selected profiles 2", whichever they
        // are.
        calls.push_back("selected profiles " + std::to_string(profiles.size()));
    }
    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }
    // Stays the same after changeModel, which is recorded but not applied.
    KLVForecastModelType model() const override { return KLVForecastModelTypeGFS27; }
    bool isSpotInfoUsed() const override { return false; }
    void setIsSpotInfoUsed(bool) override { calls.push_back("spot info used"); }
};

}  // namespace kelvra
