/*
 * Turns an offer into form sections, reads the edited rows back into a copy and uploads that copy.
 * The offer must be configured before the screen loads, because viewDidLoad asks for it once; it
 * then passes from the interactor through the presenter and builder to the screen. Done runs the
 * other way, from the check in the screen to the interactor, whose answer returns through the main
 * queue. The interactor's held offer is the base for each write-back and changes only when
 * configured or after a successful upload. The screen owns the presenter, which owns the
 * interactor, router and builder.
 */
#include "app/offers/klv_add_offer_module.h"

#include <cmath>
#include <unordered_map>

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/offers/klv_form_rows.h"
#include "app/offers/klv_select_location_view_controller.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/text.h"
#include "platform/ui/navigation_bar.h"

namespace kelvra {

namespace {

constexpr double kAddOfferLocationZoom = 10;

using OfferTextField = std::optional<std::string> KLVSpecialOffer::*;

// The plain text rows by tag, made once for the life of the process.
const std::unordered_map<std::string, OfferTextField>& addOfferTextFields() {
    // viewModelsForOffer looks its contact rows up here with at(), which throws for an unknown
    // tag, so a new contact row needs an entry too. mutateSpecialOffer uses find() and skips a tag
    // that is in neither this map nor its own branches.
    static const std::unordered_map<std::string, OfferTextField> fields = {
        {KLVAddOfferNameTag, &KLVSpecialOffer::name},
        {KLVAddOfferDetailsTag, &KLVSpecialOffer::offerDetails},
        {KLVAddOfferContactNameTag, &KLVSpecialOffer::contactName},
        {KLVAddOfferPhoneTag, &KLVSpecialOffer::phone},
        {KLVAddOfferEmailTag, &KLVSpecialOffer::publicEmail},
        {KLVAddOfferBusinessEmailTag, &KLVSpecialOffer::workEmail},
        {KLVAddOfferURLTag, &KLVSpecialOffer::url},
    };
    return fields;
}

// A missing text becomes a form value without content, not an empty string. mutateSpecialOffer
// turns such a value back into nullopt, so a text the offer never had stays missing while its row
// is left alone.
FormValue offerTextValue(const std::optional<std::string>& text) {
    if (text) return *text;
    return std::monostate{};
}

// Title and hint are localisation keys, resolved when the row is built; `required` decides whether
// the row gets the not-empty check.
struct AddOfferTextRowSpec {
    const char* tag;
    FormRowType type;
    const char* titleKey;
    const char* hintKey;
    bool required;
};

std::shared_ptr<FormRowDescriptor> addOfferTextRow(const AddOfferTextRowSpec& spec, FormValue value) {
    auto row = KLVFormTextRow(spec.tag, spec.type, localizedString(spec.titleKey), localizedString(spec.hintKey),
                              std::move(value));
    if (spec.required) row->addValidator(KLVFormBlockValidator::notEmptyValidator());
    return row;
}

std::vector<std::string> offerCodes(const std::set<std::string>& codes) { return {codes.begin(), codes.end()}; }

}  // namespace

// ---- builder

KLVFormSections KLVAddOfferViewModelBuilder::viewModelsForOffer(const KLVSpecialOffer& offer) const {
    auto first = FormSectionDescriptor::formSectionWithTitle();
    first->addFormRow(addOfferTextRow({KLVAddOfferNameTag, FormRowType::Text, "flea_add_special_offer_business_name_title",
                                       "flea_add_special_offer_business_name_hint", true},
                                      offerTextValue(offer.name)));
    first->addFormRow(addOfferTextRow({KLVAddOfferDetailsTag, FormRowType::TextView, "flea_add_special_offer_description_title",
                                       "flea_add_special_offer_description_hint", true},
                                      offerTextValue(offer.offerDetails)));
    // Zero or less shows as an empty string, so the required check holds Done back until something
    // is entered. A discount of 15 becomes "15", which mutateSpecialOffer parses back to 15.
    FormValue discount = std::string();
    if (offer.discount > 0) discount = stringWithFormat("%i", {saturatingInt64(offer.discount)});
    first->addFormRow(addOfferTextRow({KLVAddOfferDiscountTag, FormRowType::Integer, "flea_add_special_offer_discount_title",
                                       "flea_add_special_offer_discount_hint", true},
                                      std::move(discount)));

    auto contacts = FormSectionDescriptor::formSectionWithTitle(localizedString("flea_add_offer_contacts_label"));
    const AddOfferTextRowSpec contactRows[] = {
        {KLVAddOfferContactNameTag, FormRowType::Text, "flea_add_special_offer_contact_name_title",
         "flea_add_special_offer_contact_name_hint", true},
        {KLVAddOfferPhoneTag, FormRowType::Phone, "flea_add_special_offer_phone_title", "flea_add_special_offer_phone_hint",
         true},
        {KLVAddOfferEmailTag, FormRowType::Email, "flea_add_special_offer_email_title", "flea_add_special_offer_email_hint",
         true},
        {KLVAddOfferBusinessEmailTag, FormRowType::Email, "flea_add_special_offer_work_mail_title",
         "flea_add_special_offer_work_mail_hint", false},
        {KLVAddOfferURLTag, FormRowType::URL, "flea_add_special_offer_original_url_title",
         "flea_add_special_offer_original_url_hint", false},
    };
    for (const auto& spec : contactRows) {
        contacts->addFormRow(addOfferTextRow(spec, offerTextValue(offer.*addOfferTextFields().at(spec.tag))));
    }

    auto places = FormSectionDescriptor::formSectionWithTitle();
    auto location = FormRowDescriptor::formRowDescriptorWithTag(KLVAddOfferBusinessLocationTag, FormRowType::SelectorPush,
                                                               localizedString("flea_add_special_offer_location_title"));
    // The value carries two places: the spot's coordinate with the zoom, and the business's own
    // coordinate, set on the next line. Only the second one is checked below and written back to
    // the offer.
    auto locationValue = std::make_shared<KLVSelectLocationValue>(KLVCoordinate2D{offer.spotLat, offer.spotLon},
                                                                  kAddOfferLocationZoom);
    locationValue->setSelectedCoordinate({offer.businessLat, offer.businessLon});
    location->setValue(FormObjectPtr(locationValue));
    location->setScreenFactory([] { return std::make_shared<KLVSelectLocationViewController>(); });
    location->setValueTransformer(std::make_shared<KLVSelectLocationValueTransformer>());
    location->addValidator(std::make_shared<KLVFormBlockValidator>(
        [](const std::shared_ptr<FormRowDescriptor>& row) -> std::optional<std::string> {
            // Stays null when the row holds no object or one of another type; the default
            // coordinate then stands in for the choice.
            std::shared_ptr<const KLVSelectLocationValue> picked;
            if (const auto* object = std::get_if<FormObjectPtr>(&row->value())) {
                picked = std::dynamic_pointer_cast<const KLVSelectLocationValue>(*object);
            }
            const KLVCoordinate2D c = picked ? picked->selectedCoordinate() : KLVCoordinate2D{};
            // Exactly 0, 0 counts as "nothing picked" and gives the hint as the error. Both parts
            // must be zero: latitude 0 with longitude 30 passes.
            if (c.latitude == 0 && c.longitude == 0) return localizedString("flea_add_special_offer_location_hint");
            return std::nullopt;
        }));
    places->addFormRow(location);
    // The last argument is false, so an offer without types opens with nothing ticked instead of
    // with every option.
    places->addFormRow(KLVFormOptionsRow(KLVAddOfferServiceTypeTag,
                                         localizedString("flea_add_special_offer_business_type_title"), serviceByTypes,
                                         offerCodes(offer.types()), false));
    places->addFormRow(KLVFormOptionsRow(KLVAddOfferSportTypeTag, localizedString("flea_add_special_offer_sport_type_title"),
                                         sportByTypes, offerCodes(offer.sports()), false));
    return {first, contacts, places};
}

KLVSpecialOffer KLVAddOfferViewModelBuilder::mutateSpecialOffer(const std::optional<KLVSpecialOffer>& offer,
                                                                const KLVFormSections& viewModels) const {
    // Starts from a copy of the given offer, so whatever has no row, such as the spot's fields and
    // isActive, comes through unchanged. Without an offer it starts from a default one.
    KLVSpecialOffer result = offer.value_or(KLVSpecialOffer());
    for (const auto& section : viewModels) {
        for (const auto& row : section->formRows()) {
            const std::string& tag = row->tag();
            const FormValue& value = row->value();
            if (tag == KLVAddOfferDiscountTag) {
                // The row may hold a number or typed text. Any other value, or text that does not
                // parse, gives 0, so the old discount is not kept.
                double discount = 0;
                if (const auto* number = std::get_if<double>(&value)) {
                    discount = *number;
                } else if (const auto* text = std::get_if<std::string>(&value)) {
                    discount = parseDouble(*text).value_or(0);
                }
                result.discount = discount;
            } else if (tag == KLVAddOfferServiceTypeTag) {
                result.setTypes(KLVFormSelectedOptionIdentifiers(*row));
            } else if (tag == KLVAddOfferSportTypeTag) {
                result.setSports(KLVFormSelectedOptionIdentifiers(*row));
            } else if (tag == KLVAddOfferBusinessLocationTag) {
                // Unlike the discount and the texts, a value of the wrong kind leaves the
                // coordinates the offer already had.
                if (const auto* object = std::get_if<FormObjectPtr>(&value)) {
                    if (auto picked = std::dynamic_pointer_cast<const KLVSelectLocationValue>(*object)) {
                        result.businessLat = picked->selectedCoordinate().latitude;
                        result.businessLon = picked->selectedCoordinate().longitude;
                    }
                }
            } else if (auto field = addOfferTextFields().find(tag); field != addOfferTextFields().end()) {
                // An empty string is stored as an empty string; only a value that is not text
                // clears the field to nullopt.
                const auto* text = std::get_if<std::string>(&value);
                result.*(field->second) = text ? std::optional<std::string>(*text) : std::nullopt;
            }
        }
    }
    return result;
}

// ---- interactor

void KLVAddOfferInteractor::loadOffer() {
    // Without a configured offer nothing is sent and the form stays unfilled, which is why
    // configuring has to come first.
    if (auto out = output.lock(); out && offer_) out->didLoadOffer(*offer_);
}

void KLVAddOfferInteractor::uploadOffer(const KLVSpecialOffer& offer) {
    if (!offerService) return;
    // The service may answer after the module has closed. The weak pointer lets the module go
    // meanwhile, and a late answer is then dropped.
    std::weak_ptr<KLVAddOfferInteractor> weakSelf = weak_from_this();
    offerService->uploadSpecialOffer(
        offer,
        [weakSelf, offer](const std::optional<KLVSpecialOffer>& uploaded) {
            // The offer is captured by value because the caller passes a temporary that is gone by
            // the time the answer comes. If the service returns no offer, the one that was sent is
            // taken as the stored one.
            MainQueue::shared().async([weakSelf, stored = uploaded.value_or(offer)] {
                auto self = weakSelf.lock();
                if (!self) return;
                // Replaced before the output is told, so that another Done builds on the uploaded
                // offer. The failure path leaves it alone, and a retry applies the form's rows to
                // the old base again.
                self->offer_ = stored;
                if (auto out = self->output.lock()) out->didUploadOffer(stored);
                // A set eventLogger replaces both default loggers instead of adding a third. The
                // event is logged for successful uploads only.
                if (self->eventLogger) {
                    self->eventLogger("special_offer_added");
                } else {
                    KLVEventLoggerNew::logger()->logEvent(std::string("special_offer_added"));
                    KLVEventLogger::logger()->logEvent("special_offer_added");
                }
            });
        },
        [weakSelf](const Error& error) {
            MainQueue::shared().async([weakSelf, error] {
                auto self = weakSelf.lock();
                if (!self) return;
                if (auto out = self->output.lock()) out->didFailUploadingOfferWithError(error);
            });
        });
}

// ---- router

void KLVAddOfferRouter::dismiss() { KLVPopTransitionHandler(transitionHandler); }

// ---- presenter

void KLVAddOfferPresenter::configureWithOffer(const std::optional<KLVSpecialOffer>& offer,
                                              const std::optional<KLVSpotViewModel>& spot) {
    // An offer to edit wins: the spot is then ignored, even when it is given.
    if (offer) {
        interactor->configureWithOffer(*offer);
        return;
    }
    KLVSpecialOffer fresh;
    if (spot) {
        fresh.spotID = spot->ID;
        fresh.spotLat = spot->lat;
        fresh.spotLon = spot->lon;
        fresh.spotName = spot->name;
    }
    // A new offer starts active; the form has no row for this, so the value goes to the upload as
    // set here.
    fresh.isActive = true;
    interactor->configureWithOffer(fresh);
}

void KLVAddOfferPresenter::didTriggerViewReadyEvent() { interactor->loadOffer(); }

void KLVAddOfferPresenter::didLoadOffer(const KLVSpecialOffer& offer) {
    // The builder reads both option maps while it makes the selector rows, so they have to be
    // filled before viewModelsForOffer runs.
    viewModelsBuilder->sportByTypes = KLVSpecialOfferHelper::sportByTypes();
    viewModelsBuilder->serviceByTypes = KLVSpecialOfferHelper::serviceByTypes();
    if (auto v = view.lock()) v->reloadWithViewModels(viewModelsBuilder->viewModelsForOffer(offer));
}

void KLVAddOfferPresenter::didPressOnDoneButton() {
    auto v = view.lock();
    if (!v) return;
    // The rows are merged into the interactor's held offer, and only the merged copy is uploaded.
    // The interactor's callbacks post to the main queue, so hiding the throbber comes after the
    // show below even if the service answers at once.
    interactor->uploadOffer(viewModelsBuilder->mutateSpecialOffer(interactor->offer(), v->viewModels()));
    alertRouter->showGlobalThrobber();
}

void KLVAddOfferPresenter::didFailValidationWithErrors(const std::vector<FormValidationStatus>& errors) {
    // front() on an empty vector is undefined, hence the return. Only the first error is shown,
    // which is the topmost failing row because the errors come in form order.
    if (errors.empty()) return;
    alertRouter->showErrorAlertWithDetails(errors.front().msg);
}

void KLVAddOfferPresenter::didUploadOffer(const KLVSpecialOffer& offer) {
    alertRouter->hideGlobalThrobber();
    // The alert's close action holds the router weakly, so an open alert does not keep it alive;
    // if the router is gone, closing the alert pops nothing.
    std::weak_ptr<KLVAddOfferRouterInput> weakRouter = router;
    alertRouter->showErrorAlertWithTitle(localizedString("moderation_title"), localizedString("moderation_message"),
                                         [weakRouter] {
                                             if (auto r = weakRouter.lock()) r->dismiss();
                                         });
    Notification notification;
    notification.name = KLVOfferUpdatedNotification;
    // shared_from_this() needs the presenter to be owned by a shared_ptr, as the assembly makes
    // it.
    notification.object = shared_from_this();
    notification.sender = this;
    NotificationCenter::defaultCenter().post(std::move(notification));
    if (auto d = delegate()) d->addOfferModuleDidUpdateOffer(*this, offer);
}

void KLVAddOfferPresenter::didFailUploadingOfferWithError(const Error& error) {
    alertRouter->hideGlobalThrobber();
    alertRouter->showErrorAlertWithTitle(localizedString("add_spot_error"), error.description);
}

// ---- screen

void KLVAddOfferViewController::viewDidLoad() {
    KLVOfferFormViewController::viewDidLoad();
    navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle("Done", BarButtonItem::Style::Done, [this](BarButtonItem&) { pressDone(); }));
    // Runs the whole load before it returns: presenter, interactor, builder, then
    // reloadWithViewModels on this screen. The uppercase title is set afterwards, so it replaces
    // any title set on the way.
    if (output) output->didTriggerViewReadyEvent();
    setTitle(text::uppercase(localizedString("flea_menu_add_offer")));
    applyOfferFormLook();
}

void KLVAddOfferViewController::reloadWithViewModels(const KLVFormSections& viewModels) {
    installSections(viewModels, localizedString("flea_menu_add_offer"));
}

void KLVAddOfferViewController::pressDone() {
    if (!output) return;
    // A single error stops here and nothing is uploaded; the output hears either the errors or
    // Done, not both.
    auto errors = formValidationErrors();
    if (!errors.empty()) {
        output->didFailValidationWithErrors(errors);
        return;
    }
    output->didPressOnDoneButton();
}

// ---- assembly

std::shared_ptr<KLVAddOfferViewController> KLVAddOfferAssembly::viewAddOffer(
    std::shared_ptr<KLVSpecialOfferServiceInterface> offerService) const {
    auto view = std::make_shared<KLVAddOfferViewController>();
    auto interactor = std::make_shared<KLVAddOfferInteractor>();
    // A given service takes the place of the shared one, which lets a caller run the module
    // against its own implementation.
    interactor->offerService = offerService ? std::move(offerService) : KLVSpecialOfferService::sharedInstance();
    auto alertRouter = std::make_shared<KLVPopupRouter>();
    alertRouter->setViewController(view);
    auto router = std::make_shared<KLVAddOfferRouter>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVAddOfferPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->viewModelsBuilder = std::make_shared<KLVAddOfferViewModelBuilder>();
    presenter->alertRouter = alertRouter;
    presenter->router = router;
    // This link is weak, as are the presenter's link to the view and the router's. The view's
    // `output` below is the strong one that keeps the module alive; making the others strong would
    // form a cycle.
    interactor->output = presenter;
    view->output = presenter;
    view->moduleInput = presenter;
    return view;
}

}  // namespace kelvra
