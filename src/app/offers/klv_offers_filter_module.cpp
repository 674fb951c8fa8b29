/*
 * Shows an offers filter as a form and reads the form back into a new filter when the user leaves.
 * Once loaded, the screen tells the presenter, which has the builder make the rows and hands them
 * back to the screen. On leaving, the presenter passes the screen's current rows and the stored
 * filter to `mutateFilter` and sends the result to the module output. The form rows are the one
 * place where unsaved choices live; the presenter's stored filter changes only through
 * `configureWithFilter`.
 */
#include "app/offers/klv_offers_filter_module.h"

#include <algorithm>
#include <cmath>

#include "app/core/yq_session.h"
#include "app/offers/klv_form_rows.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

// A filter without a restriction gives an empty list, so no option starts ticked;
// `filterRestriction` turns that back into no restriction, and an untouched row keeps its meaning.
std::vector<std::string> filterCodes(const KLVSpecialOfferFilter::Codes& codes) {
    return codes ? *codes : std::vector<std::string>{};
}

// All ticked or none ticked: no restriction.
KLVSpecialOfferFilter::Codes filterRestriction(const FormRowDescriptor& row) {
    const auto codes = KLVFormSelectedOptionIdentifiers(row);
    // With five options, none or five ticked give nullopt, while three ticked give those three
    // codes.
    if (codes.empty() || codes.size() == row.selectorOptions().size()) return std::nullopt;
    return std::vector<std::string>(codes.begin(), codes.end());
}

// Drops the fraction: 12.9 gives 12. A plain cast of NaN, or of a value outside the range of int,
// would be undefined, hence the separate check and the saturating cast.
int wholeKilometres(double value) { return std::isnan(value) ? 0 : saturatingCast<int>(std::trunc(value)); }

}  // namespace

// ---- builder

KLVFormSections KLVOfferFilterViewModelsBuilder::viewModelsForFilter(const KLVSpecialOfferFilter& filter) const {
    auto section = FormSectionDescriptor::formSectionWithTitle();
    // The option maps are read here, so they must be filled before this call; the presenter's
    // `build` does that.
    section->addFormRow(KLVFormOptionsRow(KLVOfferFilterServiceRowTag, localizedString("business_type_description"),
                                          serviceByTypes, filterCodes(filter.businessTypes()), false));
    section->addFormRow(KLVFormOptionsRow(KLVOfferFilterSportRowTag, localizedString("sport_type_description"),
                                          sportByTypes, filterCodes(filter.businessSports()), false));
    section->addFormRow(KLVFormSliderRow(KLVOfferFilterRadiusRowTag, localizedString("flea_filter_radius_description"), 0,
                                         kMaxRadiusKM, wholeKilometres(filter.radiusKM())));
    return {section};
}

KLVSpecialOfferFilter KLVOfferFilterViewModelsBuilder::mutateFilter(const KLVSpecialOfferFilter& filter,
                                                                    const KLVFormSections& viewModels) const {
    KLVSpecialOfferFilter::Codes types;
    KLVSpecialOfferFilter::Codes sports;
    // The radius starts from the old filter, while the codes start as no restriction. A missing
    // radius row thus keeps the old radius, but a missing options row lifts that restriction.
    double radius = filter.radiusKM();
    // front() on an empty list would be undefined. One section is enough to read, because
    // `viewModelsForFilter` puts all its rows into a single one.
    if (!viewModels.empty()) {
        for (const auto& row : viewModels.front()->formRows()) {
            if (row->tag() == KLVOfferFilterServiceRowTag) {
                types = filterRestriction(*row);
            } else if (row->tag() == KLVOfferFilterSportRowTag) {
                sports = filterRestriction(*row);
            } else if (row->tag() == KLVOfferFilterRadiusRowTag) {
                // A row value that is not a double leaves the old radius in place.
                if (const auto* number = std::get_if<double>(&row->value())) radius = *number;
            }
        }
    }
    // The form has no row for the coordinate, so it is carried over from the old filter.
    return KLVSpecialOfferFilter(filter.coordinate(), radius, std::move(types), std::move(sports));
}

// ---- router

void KLVOffersFilterRouter::dismiss() { KLVPopTransitionHandler(transitionHandler); }

// ---- presenter

void KLVOffersFilterPresenter::configureWithFilter(const KLVSpecialOfferFilter& filter) {
    filter_ = filter;
    // Before the screen has loaded the filter is just kept, and the ready event builds the form
    // from it. Afterwards the rows are made anew from this filter, so choices not yet handed over
    // are lost.
    if (viewIsReady_) build();
}

void KLVOffersFilterPresenter::didTriggerViewReadyEvent() {
    viewIsReady_ = true;
    build();
}

void KLVOffersFilterPresenter::build() {
    viewModelsBuilder->sportByTypes = KLVSpecialOfferHelper::sportByTypes();
    viewModelsBuilder->serviceByTypes = KLVSpecialOfferHelper::serviceByTypes();
    // Without a configured filter the form shows the default one for a default coordinate.
    // `didPressOnBackButton` uses the same fallback, so the form is read back against the filter
    // it was made from.
    const auto filter = filter_.value_or(KLVSpecialOfferFilter::defaultFilterForCoordinate({}));
    if (auto v = view.lock()) v->reloadWithViewModels(viewModelsBuilder->viewModelsForFilter(filter));
}

void KLVOffersFilterPresenter::didPressOnBackButton() {
    auto v = view.lock();
    if (!v) return;
    const auto filter = filter_.value_or(KLVSpecialOfferFilter::defaultFilterForCoordinate({}));
    auto changed = viewModelsBuilder->mutateFilter(filter, v->viewModels());
    // The output is held weakly, so nothing is sent once it is gone. The new filter is not stored
    // here; a receiver that wants it shown again has to configure the module with it.
    if (auto out = moduleOutput()) out->offersFilterModuleDidChangeFilter(*this, changed);
}

// ---- screen

KLVOffersFilterViewController::~KLVOffersFilterViewController() {
    // The token is null if the view never loaded, as `viewDidLoad` is what registers the observer.
    if (unitsToken_) NotificationCenter::defaultCenter().removeObserver(unitsToken_);
}

void KLVOffersFilterViewController::viewDidLoad() {
    KLVOfferFormViewController::viewDidLoad();
    // The observer holds the screen weakly; a strong capture would keep it alive, and its
    // destructor, which removes the observer, would not run. weak_from_this needs a shared_ptr
    // owner, which the assembly provides.
    std::weak_ptr<ViewController> weak = weak_from_this();
    unitsToken_ = NotificationCenter::defaultCenter().addObserverForName(
        kEventDidUnitChanged, nullptr, &MainQueue::shared(), [weak](const Notification&) {
            if (auto self = std::dynamic_pointer_cast<KLVOffersFilterViewController>(weak.lock())) {
                self->refreshRadiusTitle();
            }
        });
    // `output` must be set before the view loads, or the form is not built.
    if (output) output->didTriggerViewReadyEvent();
    applyOfferFormLook();
    setTitle(localizedString("flea_menu_filter_offers"));
}

void KLVOffersFilterViewController::viewWillDisappear(bool animated) {
    KLVOfferFormViewController::viewWillDisappear(animated);
    bool left = isMovingFromParentViewController();
    if (auto* navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // Being covered also makes the view disappear, so the stack decides: with list, filter and
        // options on it the filter screen is still there and `left` stays false; with the list
        // alone it has been left.
        left = left || std::none_of(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    }
    if (left && output) output->didPressOnBackButton();
}

void KLVOffersFilterViewController::reloadWithViewModels(const KLVFormSections& viewModels) {
    installSections(viewModels, localizedString("special_offers_title"));
    // The builder gives the radius row its plain caption, so the distance has to be added after
    // the rows are installed.
    refreshRadiusTitle();
}

void KLVOffersFilterViewController::formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row,
                                                                     const FormValue& oldValue, const FormValue& newValue) {
    KLVOfferFormViewController::formRowDescriptorValueHasChanged(row, oldValue, newValue);
    // Runs on a change of any row, which keeps the distance in step with the slider as it moves.
    refreshRadiusTitle();
}

void KLVOffersFilterViewController::refreshRadiusTitle() {
    // The units observer is registered before the form is built, so there may be no form or radius
    // row to update.
    if (!form()) return;
    auto row = form()->formRowWithTag(KLVOfferFilterRadiusRowTag);
    if (!row) return;
    const auto* number = std::get_if<double>(&row->value());
    const int km = wholeKilometres(number ? *number : 0);
    // The radius is kept in kilometres and shown in the session's distance unit.
    const auto session = YQSession::session();
    // The session takes metres: 5 km is passed as 5000. Zero is written out as "0" with the short
    // unit name.
    const std::string distance = km > 0 ? session->distanceWithUnitString(static_cast<float>(km) * 1000.0F)
                                        : "0 " + session->distanceUnitStringShort();
    row->setTitle(stringWithFormat("%@ %@", {localizedString("flea_set_radius_of_search"), distance}));
    reloadFormRow(row);
}

// ---- assembly

std::shared_ptr<KLVOffersFilterViewController> KLVOffersFilterAssembly::viewOffersFilter() const {
    auto view = std::make_shared<KLVOffersFilterViewController>();
    auto interactor = std::make_shared<KLVOffersFilterInteractor>();
    auto router = std::make_shared<KLVOffersFilterRouter>();
    // The screen owns the presenter, which owns the interactor, router and builder; the links back
    // to the screen and the presenter are weak. Holding the returned screen keeps the module alive
    // without a cycle. The module output is left unset, so the caller sets it, with the filter,
    // through `moduleInput`.
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVOffersFilterPresenter>();
    presenter->view = view;
    presenter->interactor = interactor;
    presenter->viewModelsBuilder = std::make_shared<KLVOfferFilterViewModelsBuilder>();
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    view->moduleInput = presenter;
    return view;
}

}  // namespace kelvra
