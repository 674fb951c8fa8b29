/*
 * Turns the interactor's user record into the rows of the profile form, and the form's actions
 * into calls on the interactor and the routers. When the view is ready it shows the rows or, while
 * there is no record, a loading row that stays until didFinishUpdatingUserData. Each reload goes
 * through p_reloadData, which builds the whole list and then binds its actions. isPublic_
 * separates the two modes: a public profile gets a title and the favorites of its user, while the
 * own profile is saved on dismissal.
 */
#include "app/accounts/profile/klv_user_profile_presenter.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "app/accounts/screens/klv_user_profile_view_models_builder.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_services_config.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_action.h"
#include "app/ui_foundation/attribute_item_view.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"
#include "app/widgets/user_favorites/klv_user_favorite_spots_widget.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/text_input.h"

namespace kelvra {
namespace {

namespace RowID = KLVUserProfileRowID;

// Accepts a lower-case http or https scheme, a host of at least two parts joined by dots, and an
// optional path that starts with a slash. A host without a dot or with a port does not match.
constexpr const char* kProfileURLPattern = "http(s)?://([\\w-]+\\.)+[\\w-]+(/[\\w- ./?%&amp;=]*)?";

// Hands the picked business position to the presenter, while it lives.
class ProfileLocationDelegate final : public KLVSelectLocationViewControllerDelegate {
public:
    explicit ProfileLocationDelegate(std::weak_ptr<KLVUserProfilePresenter> presenter) : presenter_(std::move(presenter)) {}
    void selectLocationController(KLVSelectLocationViewController&, KLVCoordinate2D coordinate) override {
        if (auto presenter = presenter_.lock()) presenter->selectLocationControllerDidSelectCoordinate(coordinate);
    }

private:
    std::weak_ptr<KLVUserProfilePresenter> presenter_;
};

std::shared_ptr<KLVMainWidgetInput> makeFavoritesWidget(ViewController* parent, const std::string& userID) {
    auto widget = KLVUserFavoriteSpotsWidgetAssembly().userFavoriteSpotsWidgetWithParentViewController(parent);
    // The widget is returned set up but not started; p_configureWidgets gives it an output first.
    widget->setConfiguration(KLVSpotsWidgetConfiguration::publicUserFavoritesWidgetConfiguration());
    widget->setQuery(KLVUserFavoriteSpotsWidgetQuery::favoriteSpotsQueryForUser(userID, 0));
    return widget;
}

}  // namespace

KLVUserProfilePresenter::KLVUserProfilePresenter() = default;
KLVUserProfilePresenter::~KLVUserProfilePresenter() = default;

void KLVUserProfilePresenter::p_log(const std::string& event) const {
    if (logEvent) {
        logEvent(event);
    } else {
        KLVLogEventOnBothLoggers(event);
    }
}

bool KLVUserProfilePresenter::isBusiness() const {
    const auto user = interactor ? interactor->user() : nullptr;
    return user && user->isBusiness;
}

// --- Module input --------------------------------------------------------------------------------

void KLVUserProfilePresenter::configureForUserID(const std::string& userID) {
    if (interactor) interactor->configureForUserID(userID);
}

void KLVUserProfilePresenter::configureForPreview() {
    // Asks the interactor for no record, so the preview shows the one the interactor already has.
    // Being public, it is not saved on dismissal.
    isPublic_ = true;
    p_log("preview_profile_screen");
}

// --- View output ---------------------------------------------------------------------------------

void KLVUserProfilePresenter::didTriggerViewReadyEvent() {
    if (interactor && interactor->user()) {
        p_configureWidgets();
        p_reloadData();
    } else {
        p_showThrobber();
    }
}

void KLVUserProfilePresenter::didPressOnPhotoButton() {
    if (!imagePickerRouter || !interactor) return;
    auto self = shared_from_this();
    // The callback handles a picked image only. Deleting the photo arrives separately, through
    // didPressOnDeleteButton.
    imagePickerRouter->presentPhotoSelectorWithDeleteAction(
        interactor->userProfileImageExists(), std::string(KLVImagePickerRouter::kEditedImageKey),
        [self](const std::optional<Image>& image, const std::optional<nlohmann::json>&) {
            if (image && self->interactor) self->interactor->uploadNewProfileImage(*image);
        });
}

void KLVUserProfilePresenter::prepareForDismiss() {
    // A public profile is not the user's to save, and after p_logOut the record must not be sent
    // any more. saveUserData itself skips an unedited record.
    if (!isPublic_ && !isLogouting_ && interactor) interactor->saveUserData();
}

// --- Interactor output ---------------------------------------------------------------------------

void KLVUserProfilePresenter::didFinishUpdatingUserData(const std::shared_ptr<KLVUser>&) {
    // Widgets come first, so that the rows built next can include those of the new widget. Both
    // steps read the record from the interactor.
    p_configureWidgets();
    p_reloadData();
}

void KLVUserProfilePresenter::didFailLoadingDataWithError(const Error& error) {
    if (popupRouter) popupRouter->showErrorAlertWithTitle(localizedString("user_activity_cant_save_m"), error.description);
}

void KLVUserProfilePresenter::didChangeBusinessStatusTo(bool business) {
    p_log(business ? "make_business_profile" : "remove_business_profile");
    // The cached builder fits the old status only. The interactor calls this before
    // didFinishUpdatingUserData, so the reload that follows makes the right one; in the other
    // order the old kind of rows would stay.
    vmBuilder_.reset();
}

ViewController* KLVUserProfilePresenter::presentingViewController() {
    auto v = view.lock();
    return v ? v->viewController() : nullptr;
}

void KLVUserProfilePresenter::didPressOnDeleteButton() {
    if (interactor) interactor->deleteProfileImage();
}

void KLVUserProfilePresenter::selectLocationControllerDidSelectCoordinate(KLVCoordinate2D coordinate) {
    if (interactor) interactor->setBusinessCoordinate({coordinate.latitude, coordinate.longitude});
}

// Rebuilds the rows only. Going through p_configureWidgets would start another widget, whose own
// reload would lead back here again and again.
void KLVUserProfilePresenter::widgetDidReloadViewModels(KLVMainWidgetInput&) { p_reloadData(); }

// --- List ----------------------------------------------------------------------------------------

std::shared_ptr<KLVUserProfileViewModelsBuilderProtocol> KLVUserProfilePresenter::p_builder() {
    // Chosen at the first need with a record and kept until the status changes. Without a record
    // nothing may be cached: isBusiness() answers false then, which would fix the regular builder
    // for a business still being loaded.
    if (!vmBuilder_ && interactor && interactor->user()) {
        if (isBusiness()) {
            vmBuilder_ = std::make_shared<KLVUserProfileBusinessViewModelsBuilder>();
        } else {
            vmBuilder_ = std::make_shared<KLVUserProfileRegularViewModelsBuilder>();
        }
    }
    return vmBuilder_;
}

void KLVUserProfilePresenter::p_showThrobber() {
    std::weak_ptr<KLVUserProfilePresenter> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf] {
        auto self = weakSelf.lock();
        auto v = self ? self->view.lock() : nullptr;
        if (!v) return;
        // Off while the loading row shows; the linkedImageDownloaded action of the photo row turns
        // it on.
        v->setNeedGradient(false);
        // The loading row needs no record: any builder makes the same one.
        auto builder = self->vmBuilder_ ? self->vmBuilder_ : std::make_shared<KLVUserProfileRegularViewModelsBuilder>();
        v->form().setViewModels(builder->throbberViewModel());
    });
}

// Takes the first name that is not empty: the business name for a business, then the chat name,
// the full name and the localized anonymous title. A business with neither its own name nor a chat
// name thus appears under its full name.
std::string KLVUserProfilePresenter::p_displayNameForUser(const KLVUser& user) {
    std::string name;
    if (user.isBusiness) {
        if (user.businessInfo && user.businessInfo->name) name = *user.businessInfo->name;
    } else {
        name = user.chatName();
    }
    if (name.empty()) name = user.chatName();
    if (name.empty()) name = user.fullname();
    if (name.empty()) name = localizedString("kbk_anonym_title");
    return name;
}

void KLVUserProfilePresenter::p_reloadData() {
    std::weak_ptr<KLVUserProfilePresenter> weakSelf = weak_from_this();
    // The record, the mode and the widget are read inside the block, so a block that runs later
    // shows the state of that moment. Without a view, record or builder the form stays as it is.
    KLVRunOnMainThread([weakSelf] {
        auto self = weakSelf.lock();
        auto v = self ? self->view.lock() : nullptr;
        const auto user = self && self->interactor ? self->interactor->user() : nullptr;
        auto builder = self ? self->p_builder() : nullptr;
        if (!v || !user || !builder) return;
        const auto built = builder->viewModelsForUser(user, self->isPublic_);
        std::vector<KLVBaseViewModelPtr> rows(built->begin(), built->end());
        if (self->isPublic_) {
            v->setTitleText(p_displayNameForUser(*user));
            if (user->showFavorites) {
                // A widget that has no rows yet adds nothing; when it gets them,
                // widgetDidReloadViewModels starts another reload.
                if (self->userFavoriteSpotsWidget_) {
                    const auto widgetRows = self->userFavoriteSpotsWidget_->viewModels();
                    if (widgetRows) rows.insert(rows.end(), widgetRows->begin(), widgetRows->end());
                }
            } else {
                rows.push_back(builder->messageViewModelWithText(localizedString("hide_user_favorites")));
            }
        }
        auto& form = v->form();
        form.setViewModels(KLVMakeViewModelArray(std::move(rows)));
        // Must follow setViewModels: it walks the rows held by the form to set their tap handlers
        // and would otherwise reach the previous ones.
        self->p_injectCallbacksForViewModels(*v);
        const auto shown = form.viewModels();
        if (!shown) return;
        for (const auto& row : *shown) {
            if (!row) continue;
            if (row->identifier() == RowID::kProfileImage) {
                if (auto images = std::dynamic_pointer_cast<KLVImagesViewModel>(row)) v->setProfileImageHeight(images->itemHeight);
            } else if (row->identifier() == RowID::kMapEdit && self->needMapForceReload_) {
                // setBusinessCoordinate has the flag raised when the pin moves, so the map row is
                // drawn anew for the new position.
                if (std::dynamic_pointer_cast<KLVMapPinsViewModel>(row)) form.forcedReloadViewModel(row);
            }
        }
    });
}

void KLVUserProfilePresenter::p_configureWidgets() {
    if (!isPublic_) return;
    const auto user = interactor ? interactor->user() : nullptr;
    std::vector<std::shared_ptr<KLVMainWidgetInput>> widgets;
    if (user && user->showFavorites) {
        auto v = view.lock();
        ViewController* parent = v ? v->viewController() : nullptr;
        userFavoriteSpotsWidget_ =
            favoritesWidgetMaker ? favoritesWidgetMaker(parent, user->userID) : makeFavoritesWidget(parent, user->userID);
        if (userFavoriteSpotsWidget_) widgets.push_back(userFavoriteSpotsWidget_);
    }
    for (const auto& widget : widgets) {
        // The output is set before start(), so that a reload reported during the start is not
        // lost. It is weak because the presenter owns the widget.
        widget->setWidgetOutput(weak_from_this());
        widget->start();
    }
    widgets_ = std::move(widgets);
}

// --- Row bindings --------------------------------------------------------------------------------

void KLVUserProfilePresenter::p_injectCallbacksForViewModels(KLVUserProfileViewInput& viewInput) {
    std::weak_ptr<KLVUserProfilePresenter> weakSelf = weak_from_this();
    auto& form = viewInput.form();
    // Binds `effect` (the live presenter and the action's options) to an action of a row.
    auto bind = [&form, weakSelf](const std::string& action, const char* rowID,
                                  std::function<void(KLVUserProfilePresenter&, const KLVFormActionOptions&)> effect) {
        // The form keeps these handlers and the view owns the presenter, so a strong pointer here
        // would let the presenter keep itself alive. An action without options is dropped.
        form.on(action, rowID, [weakSelf, effect](const KLVFormActionOptionsPtr& options) {
            auto self = weakSelf.lock();
            if (self && options) effect(*self, *options);
        });
    };
    // A text field's text to an interactor setter.
    auto text = [](void (KLVUserProfileInteractorInput::*setter)(const std::string&)) {
        return [setter](KLVUserProfilePresenter& self, const KLVFormActionOptions& options) {
            // The pointer is dereferenced first, then the setter is called on the interface, so
            // the interactor's override runs. Empty text is passed on too, which is how a name or
            // a phone number is cleared.
            if (const auto* value = options.userDataAs<std::string>(); value && self.interactor) (*self.interactor.*setter)(*value);
        };
    };
    // The type numbers are 1 for Facebook, 2 for Twitter and 3 for Instagram. p_domainForType and
    // p_didPressContactLinkOnViewModelID use the same ones, so a change has to cover all three
    // places.
    auto social = [](std::uint64_t type) {
        return [type](KLVUserProfilePresenter& self, const KLVFormActionOptions& options) {
            if (const auto* value = options.userDataAs<std::string>()) self.p_didEnterSocialWithType(type, *value);
        };
    };
    auto ids = [](void (KLVUserProfileInteractorInput::*setter)(const std::set<std::int64_t>&)) {
        return [setter](KLVUserProfilePresenter& self, const KLVFormActionOptions& options) {
            const auto* value = options.userDataAs<std::set<std::int64_t>>();
            // The set is the whole selection and replaces the former one; an empty set clears it.
            if (value && self.interactor) (*self.interactor.*setter)(*value);
        };
    };
    auto checkbox = [](void (KLVUserProfilePresenter::*apply)(bool)) {
        return [apply](KLVUserProfilePresenter& self, const KLVFormActionOptions& options) {
            auto row = std::dynamic_pointer_cast<KLVCheckboxViewModel>(options.viewModel());
            if (!row) return;
            // The handler flips the model itself, before the redraw and the call. A row at false
            // becomes true, is redrawn as checked, and p_setShowFavorites(true) logs
            // show_my_favorites and stores the value.
            row->checked = !row->checked;
            if (auto v = self.view.lock()) v->form().forcedReloadViewModel(row);
            (self.*apply)(row->checked);
        };
    };
    auto call = [](void (KLVUserProfilePresenter::*effect)()) {
        return [effect](KLVUserProfilePresenter& self, const KLVFormActionOptions&) { (self.*effect)(); };
    };

    using Input = KLVUserProfileInteractorInput;
    const auto textField = KLVFormActionEnum::textFieldDidChanged();
    const auto activities = KLVFormActionEnum::activitiesDidChangeSelection();
    const auto button = KLVFormActionEnum::buttonDidPress();
    const auto arrow = KLVFormActionEnum::custom("pressOnArrow");
    bind(textField, RowID::kNameInput, text(&Input::setUserName));
    bind(textField, RowID::kContactsPhoneInput, text(&Input::setBusinessPhone));
    bind(textField, RowID::kContactsFacebookInput, social(1));
    bind(textField, RowID::kContactsTwitterInput, social(2));
    bind(textField, RowID::kContactsInstagramInput, social(3));
    bind(KLVFormActionEnum::textViewChangedValue(), RowID::kBusinessDescriptionInput, text(&Input::setBusinessDetails));
    bind(KLVFormActionEnum::checkboxChangedValue(), RowID::kShowFavoritesCheckbox,
         checkbox(&KLVUserProfilePresenter::p_setShowFavorites));
    bind(KLVFormActionEnum::checkboxChangedValue(), RowID::kShowReportsCheckbox,
         checkbox(&KLVUserProfilePresenter::p_setShowReports));
    bind(KLVFormActionEnum::select(), RowID::kFacebookConnectButton, [](KLVUserProfilePresenter& self, const KLVFormActionOptions&) {
        if (self.interactor) self.interactor->connectToFacebook();
    });
    bind(activities, RowID::kActivities, ids(&Input::setSportIDs));
    bind(activities, RowID::kBusinessSupplies, ids(&Input::setSupplyIDs));
    // Shares setSportIDs with the row above; the interactor picks the list to write by the
    // record's isBusiness.
    bind(activities, RowID::kBusinessSports, ids(&Input::setSportIDs));
    bind(button, RowID::kLogOutButton, call(&KLVUserProfilePresenter::p_logOut));
    bind(KLVFormActionEnum::linkedImageDownloaded(), RowID::kProfileImage, [](KLVUserProfilePresenter& self, const KLVFormActionOptions&) {
        if (auto v = self.view.lock()) v->setNeedGradient(true);
    });
    bind(button, RowID::kBusinessStatusChangeButton, call(&KLVUserProfilePresenter::p_changeBusinessStatus));
    bind(button, RowID::kBusinessInfoButton, [](KLVUserProfilePresenter& self, const KLVFormActionOptions&) {
        if (self.router) self.router->presentBusinessInfo();
    });
    bind(KLVFormActionEnum::topRightButtonDidPressed(), RowID::kMapEdit, call(&KLVUserProfilePresenter::p_presentLocationPicker));
    bind(KLVFormActionEnum::select(), RowID::kPreviewButton, call(&KLVUserProfilePresenter::p_showPreview));
    bind(arrow, RowID::kPreviewButton, call(&KLVUserProfilePresenter::p_showPreview));
    bind(arrow, RowID::kEmail, call(&KLVUserProfilePresenter::p_copyEmail));

    const auto rows = form.viewModels();
    if (!rows) return;
    for (const auto& row : *rows) {
        if (!row) continue;
        if (row->identifier() == RowID::kContacts) {
            auto contacts = std::dynamic_pointer_cast<KLVAttributesCollectionViewModel>(row);
            if (!contacts) continue;
            for (const auto& item : contacts->itemViewModels) {
                if (!item) continue;
                // The link is looked up in the record at the time of the tap, so an entry changed
                // since the rows were built is still the one opened.
                item->onTap = [weakSelf](const KLVAttributeItemViewModel& tapped) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (tapped.identifier == RowID::kContactsPhoneLink) {
                        self->p_callBusinessPhone();
                    } else {
                        self->p_didPressContactLinkOnViewModelID(tapped.identifier);
                    }
                };
            }
        } else if (row->identifier() == RowID::kBusinessAddressLink) {
            if (auto link = std::dynamic_pointer_cast<KLVLinkViewModel>(row)) {
                link->didPressCallback = [](const std::shared_ptr<KLVLinkViewModel>& pressed, KLVLinkCell&) {
                    // A URL that cannot be opened is ignored here without an alert, unlike the
                    // contact links.
                    if (pressed && pressed->url && Application::canOpenURL(*pressed->url)) {
                        Application::shared().openExternalURL(*pressed->url);
                    }
                };
            }
        }
    }
}

// --- Effects -------------------------------------------------------------------------------------

void KLVUserProfilePresenter::p_logOut() {
    // Set before the log-out and the dismissal, because prepareForDismiss reads it. Set
    // afterwards, closing the screen could still save the record of the user who has just logged
    // out.
    isLogouting_ = true;
    if (interactor) interactor->logOut();
    if (router) router->dismiss();
}

void KLVUserProfilePresenter::p_changeBusinessStatus() {
    // The loading row stays until the interactor answers. It calls didFinishUpdatingUserData after
    // success and after failure, so the rows come back either way.
    p_showThrobber();
    if (interactor) interactor->changeBusinessStatus();
}

void KLVUserProfilePresenter::p_showPreview() {
    // Edits are handed over before the preview opens. No result comes back here, so it opens even
    // if the sync fails.
    if (interactor) interactor->saveUserData();
    if (router) router->presentProfilePreview();
}

void KLVUserProfilePresenter::p_presentLocationPicker() {
    if (!router || !interactor) return;
    router->presentSelectLocationWithSelectionHadler(std::make_shared<ProfileLocationDelegate>(weak_from_this()),
                                                     interactor->businessCoordinate());
}

void KLVUserProfilePresenter::p_callBusinessPhone() {
    const auto user = interactor ? interactor->user() : nullptr;
    if (!router || !user || !user->businessInfo) return;
    router->callPhoneNumber(user->businessInfo->phone.value_or(""));
}

void KLVUserProfilePresenter::p_copyEmail() {
    const auto user = interactor ? interactor->user() : nullptr;
    if (user && user->email) Pasteboard::general().setString(*user->email);
}

void KLVUserProfilePresenter::p_setShowFavorites(bool show) {
    p_log(show ? "show_my_favorites" : "hide_my_favorites");
    if (interactor) interactor->setShowMyFavorites(show);
}

void KLVUserProfilePresenter::p_setShowReports(bool show) {
    p_log(show ? "show_my_reports" : "hide_my_reports");
    if (interactor) interactor->setShowMyReports(show);
}

// --- Social entries and contact links ------------------------------------------------------------

bool KLVUserProfilePresenter::p_validateUrl(const std::string& text) {
    // Compiled once, on the first call. If ICU rejects the pattern, the pointer is null and every
    // text counts as invalid.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kProfileURLPattern), 0, parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    // Needs a name and a life longer than the matcher's, because an ICU matcher refers to its
    // input and does not copy it.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return false;
    // The whole text has to fit the pattern, so a URL with words in front of it is invalid.
    const bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

std::string KLVUserProfilePresenter::p_domainForType(std::uint64_t type) const {
    // A domain set on the presenter wins over the configured one. An unknown type gives an empty
    // domain, with which p_socialURLForText can complete nothing.
    switch (type) {
        case 1: return socialDomains.facebook.empty() ? KLVServicesConfig::value("facebookDomain") : socialDomains.facebook;
        case 2: return socialDomains.twitter.empty() ? KLVServicesConfig::value("twitterDomain") : socialDomains.twitter;
        case 3: return socialDomains.instagram.empty() ? KLVServicesConfig::value("instagramDomain") : socialDomains.instagram;
        default: return {};
    }
}

std::optional<std::string> KLVUserProfilePresenter::p_socialURLForText(std::uint64_t type, const std::string& text) const {
    // There are three outcomes: a URL, an empty string when the field was emptied and the entry is
    // to go, and no value for text that cannot become a URL. A complete URL is returned as typed.
    if (p_validateUrl(text)) return text;
    if (text.empty()) return std::string();
    const std::string domain = p_domainForType(type);
    std::string completed = text;
    // Text without the domain is taken as an account name: runner7 becomes the https scheme, the
    // domain, a slash and runner7. Text that has the domain but no https scheme only gets the
    // scheme. The empty domain needs its own test, because find of an empty string succeeds at
    // position 0 and would lead to the second branch.
    if (domain.empty() || text.find(domain) == std::string::npos) {
        completed = stringWithFormat("https://%@/%@", {domain, text});
    } else if (text.find("https://") == std::string::npos) {
        completed = "https://" + text;
    }
    // Completing repairs only the front part. With runner#7 the path contains a character the
    // pattern does not allow, so there is no result.
    if (!p_validateUrl(completed)) return std::nullopt;
    return completed;
}

void KLVUserProfilePresenter::p_didEnterSocialWithType(std::uint64_t type, const std::string& text) {
    const auto url = p_socialURLForText(type, text);
    if (!url) {
        if (popupRouter) popupRouter->showErrorAlertWithTitle(localizedString("error_enter_valid_url"), std::nullopt);
        // The entry stored earlier stays as it was.
        return;
    }
    // An emptied field makes an entry without a URL, on which setBusinessSocial removes the stored
    // one.
    auto entry = KLVContactRef::initWithType(type, url->empty() ? std::nullopt : std::optional<std::string>(*url));
    if (entry && interactor) interactor->setBusinessSocial(entry);
}

void KLVUserProfilePresenter::p_didPressContactLinkOnViewModelID(const std::string& identifier) {
    std::uint64_t type = 0;
    if (identifier == RowID::kContactsFacebookLink) type = 1;
    if (identifier == RowID::kContactsTwitterLink) type = 2;
    if (identifier == RowID::kContactsInstagramLink) type = 3;
    const auto user = interactor ? interactor->user() : nullptr;
    std::string url;
    if (user && user->businessInfo) {
        for (const auto& social : user->businessInfo->socials) {
            // The loop has no break, so the last entry of a type counts, the same one that
            // setBusinessSocial replaces.
            if (social && social->type == type) url = social->url.value_or("");
        }
    }
    if (!url.empty() && Application::canOpenURL(url)) {
        Application::shared().openExternalURL(url);
        return;
    }
    // For links stored without a scheme: one that cannot be opened as it stands is tried again
    // with http in front. An empty link fails both tests and ends in the alert.
    const std::string withScheme = "http://" + url;
    if (!url.empty() && Application::canOpenURL(withScheme)) {
        Application::shared().openExternalURL(withScheme);
        return;
    }
    if (popupRouter) popupRouter->showErrorAlertWithTitle(std::nullopt, localizedString("error_cant_open_url"));
}

}  // namespace kelvra
