/*
 * Prepares a weather report from the forecast and the current user, merges the form's rows into
 * it, and uploads it. Configuring the interactor takes a given forecast at once, or makes a plain
 * report and loads a forecast in the background; both ways end in p_handleGFSData, which picks the
 * item nearest to now and rebuilds report_. The mutator works apart from this: it returns an
 * edited copy and leaves its input alone. Asynchronous results come back through weak pointers, so
 * an interactor that is gone ignores them.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_user.h"
#include "app/analytics/klv_log.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/kite_sail_size.h"
#include "app/forecast/units.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "platform/foundation/calendar.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {
namespace {

// Compared with the user's activities to decide whether the report gets a kite size.
constexpr std::int64_t kAddReportKiteSportID = 2;
constexpr std::uint64_t kAddReportQueryStep = 10'800;
// In seconds: 3 days of 86,400 here and 5 days below.
constexpr double kAddReportDaysBack = 259'200;
constexpr double kAddReportDaysAhead = 432'000;

// The wind slider's figure, in `unit`, in metres per second; below 0, and no number at all (a
// negative Beaufort number), give 0.
float windSpeedMSFromSliderValue(float value, std::int32_t unit) {
    double ms = 0;
    switch (unit) {
        case KLVWindSpeedUnitMS: ms = value; break;
        case KLVWindSpeedUnitMPH: ms = ZTMUnit::msFromMph(value); break;
        case KLVWindSpeedUnitKMH: ms = ZTMUnit::msFromKmh(value); break;
        case KLVWindSpeedUnitKnots: ms = ZTMUnit::msFromKnots(value); break;
        case KLVWindSpeedUnitBeaufort: ms = ZTMUnit::msFromBft(value); break;
        // An unknown unit leaves ms at 0, so the wind speed becomes 0 and the slider's number is
        // not taken in a wrong unit.
        default: break;
    }
    return ms > 0 ? static_cast<float>(ms) : 0.0f;
}

}  // namespace

// --- Mutator

KLVAddReportMutator::KLVAddReportMutator(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {}

// A missing row does not mean the same for all fields. Wind speed and description keep the values
// of the given report, while gust and kite size are reset first and so fall back to none and 0.
std::shared_ptr<KLVMutableWeatherReport> KLVAddReportMutator::mutateReport(const KLVWeatherReport& report,
                                                                          const KLVViewModelArray& viewModels,
                                                                          std::optional<std::int32_t> windUnit) const {
    std::map<std::string, KLVBaseViewModelPtr> rows;
    if (viewModels) {
        for (const auto& row : *viewModels) {
            // Null rows and rows without an identifier are skipped; of two rows with the same
            // identifier the later one wins.
            if (row && !row->identifier().empty()) rows[row->identifier()] = row;
        }
    }
    // Gives null for an unknown identifier. A dynamic cast of null is null again, so a missing row
    // and a row of another type both just skip their block below.
    auto row = [&rows](const char* identifier) -> KLVBaseViewModelPtr {
        const auto it = rows.find(identifier);
        return it == rows.end() ? nullptr : it->second;
    };

    auto mutableReport = report.mutableCopy();
    mutableReport->createdDate = Date::now();

    if (auto wind = std::dynamic_pointer_cast<KLVSliderViewModel>(row(KLVAddReportViewModelWindSliderID))) {
        // The argument of value_or is evaluated even when windUnit is given, so a wind row needs a
        // non-null session_ in either case.
        mutableReport->windSpeed = windSpeedMSFromSliderValue(wind->value, windUnit.value_or(session_->windSpeedUnit()));
    }
    mutableReport->windGust = KLVWeatherReportWindGustNone;
    if (auto gust = std::dynamic_pointer_cast<KLVSegmentViewModel>(row(KLVAddReportViewModelGustSelectorID))) {
        for (const auto& item : gust->items) {
            // The order of items decides, not that of the selected ids: the first selected item
            // wins. Its identifier must be the gust value in decimal digits, as text that does not
            // start with a number is read as 0.
            if (item && gust->selectedItemIDs.count(item->identifier())) {
                mutableReport->windGust = std::strtoull(item->identifier().c_str(), nullptr, 10);
                break;
            }
        }
    }
    mutableReport->kiteSize = 0;
    if (auto kite = std::dynamic_pointer_cast<KLVSliderViewModel>(row(KLVAddReportViewModelKiteSizeSliderID))) {
        // Within the slider's range: a value past its top end is its largest size.
        const float value = std::min(kite->value, KLVAddReportViewModelsBuilder::kMaxKiteSize);
        // The cut drops the fraction, so 9.7 within the range gives 9. The test for above 0 comes
        // first because converting a negative float to an unsigned type is undefined.
        const auto size = value > 0 ? static_cast<std::uint64_t>(value) : 0;
        // The smallest size itself is stored as 0 too, so only sizes above kMinKiteSize reach the
        // report.
        mutableReport->kiteSize = size <= KLVAddReportViewModelsBuilder::kMinKiteSize ? 0 : size;
    }
    if (auto text = std::dynamic_pointer_cast<KLVTextViewViewModel>(row(KLVAddReportViewModelTextID))) {
        mutableReport->reportDesc = text->text;
    }
    return mutableReport;
}

// --- Interactor

YQSession& KLVAddReportInteractor::session() {
    // The shared session is fetched on first use and then kept, so a session set beforehand is the
    // one used.
    if (!userSession) userSession = YQSession::session();
    return *userSession;
}

KLVWeatherReportPtr KLVAddReportInteractor::report() {
    // Before any configuration the report is built with neither forecast nor spot: zero wind, and
    // only the user's data filled in. Later calls return the same object until another step
    // replaces report_.
    if (!report_) report_ = p_generateReportForGFSDataItem(nullptr, nullptr);
    return report_;
}

std::int64_t KLVAddReportInteractor::kiteSizeForWindSpeedMS(float windSpeedMS) {
    const std::int64_t size = GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(windSpeedMS, session().riderWeight());
    // The helper answers wind too strong or too weak for any kite with codes (100 and 0); a code is
    // no size, so the form suggests none, and it never suggests a size its slider cannot show.
    if (size < KLVAddReportViewModelsBuilder::kMinKiteSize || size > KLVAddReportViewModelsBuilder::kMaxKiteSize) {
        return 0;
    }
    return size;
}

// Builds a report from whatever is known; item and spot may each be null. Without an item the wind
// values are 0, the gust is steady and no forecast items are attached. Without a spot the position
// and spot id keep their defaults.
KLVWeatherReportPtr KLVAddReportInteractor::p_generateReportForGFSDataItem(const GFSDataItem* item,
                                                                          const KLVSpotViewModel* spot) {
    auto& yq = session();
    const auto authManager = yq.authManager();
    const auto user = authManager ? authManager->user() : nullptr;

    auto reporter = std::make_shared<KLVWeatherReportUserLink>();
    reporter->userID = yq.userID();
    // The chat name goes whole into firstName, so the last name is set to an empty text.
    reporter->lastName = std::string();
    if (user) {
        reporter->firstName = user->chatName();
        reporter->avatarURL = user->avatarURL;
    }

    auto value = [item](KLVForecastParameterType type) {
        return item ? item->doubleValueForType(type, KLVForecastModelTypeGFS27) : 0.0;
    };
    const double speed = value(KLVForecastParameterTypeWindSpeed);
    const double direction = value(KLVForecastParameterTypeWindDirection);
    const double gust = value(KLVForecastParameterTypeWindGust);

    auto report = std::make_shared<KLVMutableWeatherReport>();
    report->user = reporter;
    // Only the stored speed is rounded. The gust test further down uses the unrounded one, while
    // the kite size is worked out from the rounded value.
    report->windSpeed = static_cast<float>(std::round(speed));
    report->windDirectionTo = static_cast<float>(direction);
    if (spot) {
        report->lat = spot->lat;
        report->lon = spot->lon;
        report->spotID = spot->ID;
    }
    report->showKiteSizeSlider = false;
    if (user) {
        for (auto sport : user->activities()) report->showKiteSizeSlider |= sport == kAddReportKiteSportID;
    }
    if (report->showKiteSizeSlider) {
        // The clamp keeps a negative number from turning into a huge one in the unsigned field.
        report->kiteSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, kiteSizeForWindSpeedMS(report->windSpeed)));
    }
    if (item) {
        // The generation time comes from gfsData_, not from the item, so gfsData_ must already be
        // the storage the item belongs to.
        const Date generated = gfsData_ && gfsData_->forecastDate() ? *gfsData_->forecastDate() : Date();
        report->forecastItems = KLVWeatherReportForecastItem::allForecastItemsForGFSDataItem(*item, generated);
    }
    // The higher threshold is tested first, since a gust that passes it passes the lower one too.
    // With a speed of 6, a gust of 12 is very gusty, 9 is gusty and 8 is steady. Without gust > 0,
    // calm air would count as very gusty, because 0 >= 2 * 0 holds.
    if (gust > 0 && gust >= 2 * speed) {
        report->windGust = KLVWeatherReportWindGustVeryGusty;
    } else if (gust > 0 && gust >= 1.5 * speed) {
        report->windGust = KLVWeatherReportWindGustGusty;
    } else {
        report->windGust = KLVWeatherReportWindGustSteady;
    }
    return report->copy();
}

GFSDataItemPtr KLVAddReportInteractor::p_findNeabryGFSItem(const GFSDataStorage& gfsData, Date now) {
    GFSDataItemPtr nearest;
    double best = 0;
    for (const auto& item : gfsData.gfsDataItems()) {
        if (!item) continue;
        const double difference = std::fabs(item->date().timeIntervalSince1970() - now.timeIntervalSince1970());
        // The distance counts both ways, so a past item can win over a coming one. With items at
        // 12:00 and 15:00, 13:40 picks 15:00; at 13:30 both are 5,400 seconds away and the strict
        // comparison keeps the first in the list. An empty list gives null.
        if (!nearest || difference < best) {
            nearest = item;
            best = difference;
        }
    }
    return nearest;
}

void KLVAddReportInteractor::p_handleGFSData(const GFSDataStoragePtr& gfsData) {
    // The storage is set before the report is built, because the builder reads the forecast date
    // from it. Telling the output is left to the callers.
    gfsData_ = gfsData;
    nearGfsItem_ = gfsData ? p_findNeabryGFSItem(*gfsData, Date::now()) : nullptr;
    report_ = p_generateReportForGFSDataItem(nearGfsItem_.get(), spot_ ? &*spot_ : nullptr);
}

std::shared_ptr<KLVForecastByCoordinateQuery> KLVAddReportInteractor::forecastQueryForSpot(const KLVSpotViewModel& spot,
                                                                                          Date now) {
    // Days are counted in the spot's time zone, or the system's when the spot has none. If it is
    // 10 June at the spot, the range runs from the start of 7 June to the end of 15 June.
    const Calendar calendar(spot.timeZone().value_or(TimeZone::system()));
    const Date from = klv_dayStartInCalendar(now, calendar) - kAddReportDaysBack;
    const Date to = klv_dayEndInCalendar(now, calendar) + kAddReportDaysAhead;
    return std::make_shared<KLVForecastByCoordinateQuery>(KLVForecastCoordinate{spot.lat, spot.lon}, kAddReportQueryStep,
                                                          std::vector<std::uint64_t>{KLVForecastModelTypeGFS27}, 0,
                                                          spot.ID, from, to, true);
}

void KLVAddReportInteractor::configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) {
    // Stored first, since p_handleGFSData takes the spot from this field.
    spot_ = spot;
    if (gfsData) {
        p_handleGFSData(gfsData);
        if (auto out = output.lock()) out->didUpdateModuleData();
        return;
    }
    // A report with the spot but no forecast stands in while the query runs, and it stays if there
    // is no executor or the load fails.
    report_ = p_generateReportForGFSDataItem(nullptr, &*spot_);
    if (!forecastExecutor) return;
    // The pending query must not keep the interactor alive. weak_from_this works only when a
    // shared_ptr owns the interactor; otherwise the response is dropped.
    std::weak_ptr<KLVAddReportInteractor> weak = weak_from_this();
    forecastExecutor->executeQuery(forecastQueryForSpot(spot, Date::now()))
        .then([weak](const KLVForecastResponsePtr& response) {
            auto self = weak.lock();
            if (!self || !response || !response->forecast()) return;
            auto out = self->output.lock();
            // Once the user has moved the wind slider, a late forecast is ignored, so it cannot
            // replace the user's figure. With no output there is nobody to ask, and the forecast
            // is taken.
            if (out && out->windSliderValueDidChanged()) return;
            self->p_handleGFSData(response->forecast());
            if (out) out->didUpdateModuleData();
        })
        .catchError([](const Error& error) {
            // The failure is only logged; the output is not told.
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Add report forecast loading error: %@", error.description);
        });
}

void KLVAddReportInteractor::saveToCameraRollWeatherReport(const std::optional<Image>& image) {
    if (!image) return;
    // A writer that is set replaces the default saving altogether, including its logging.
    if (photoAlbumWriter) {
        photoAlbumWriter(*image);
        return;
    }
    const std::string path = ActivityViewController::saveToPictures(*image);
    if (path.empty()) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Report picture could not be saved");
    } else {
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Report picture saved to %@", path);
    }
}

void KLVAddReportInteractor::startUploadingWeatherReport() {
    if (!weatherReportService) {
        weatherReportService = KLVWeatherReportService::sharedInstance().shared_from_this();
    }
    std::weak_ptr<KLVAddReportInteractor> weak = weak_from_this();
    weatherReportService->uploadReport(
        report(),
        [weak](const KLVWeatherReportPtr& stored) {
            // The weak pointer is locked only on the main thread, so report_ is changed there and
            // the interactor may go away during the hop.
            KLVRunOnMainThread([weak, stored] {
                auto self = weak.lock();
                if (!self) return;
                // A null stored report keeps the local one, and the output still hears of a
                // success.
                if (stored) self->report_ = stored;
                if (auto out = self->output.lock()) out->didUploadWeatherReport();
            });
        },
        [weak](const Error& error) {
            KLVRunOnMainThread([weak, error] {
                auto self = weak.lock();
                if (!self) return;
                // report_ is left as it was, so another call to startUploadingWeatherReport sends
                // the same report again.
                if (auto out = self->output.lock()) out->didFailUploadingWithError(error);
            });
        });
}

}  // namespace kelvra
