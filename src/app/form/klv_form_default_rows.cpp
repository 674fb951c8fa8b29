// The rows every default registry holds, in this order. Each cell kind of the kit adds its line at
// its place when it is built; until then its view model falls back to its defaultCellClass. Rows of
// cells that live in other features are added by those features at start-up
// (KLVFormSectionControllerBuilder::addDefaultRegistration).
//
//   1 KLVFormProgressViewModel -> KLVFormProgressCell
//   2 KLVButtonViewModel -> KLVButtonCell
//   3 KLVDetailedLabelViewModel -> KLVDetailedLabelCell
//   4 KLVLineViewModel -> KLVLineCell
//   5 KLVLogoViewModel -> KLVLogoCell
//   6 KLVCheckmarkViewModel -> KLVCheckmarkCell
//   7 KLVSpotCompactViewModel -> KLVSpotCompactCell (feature)
//   8 KLVInfoBannerViewModel -> KLVInfoBannerCell
//   9 KLVSearchViewModel -> KLVSearchCell (feature)
//  10 KLVMenuViewModel -> KLVMenuCell (feature)
//  11 KLVProfileCompactViewModel -> KLVProfileCompactCell (feature)
//  12 KLVMeetKelvraViewModel -> KLVMeetKelvraCell (feature)
//  13 KLVVcContainerViewModel -> KLVVcContainerCell
//  14 KLVSliderViewModel -> KLVSliderCell
//  15 KLVSegmentViewModel -> KLVSegmentCell
//  16 KLVTextViewViewModel -> KLVTextViewCell
//  17 KLVFormattedLabelViewModel -> KLVFormattedLabelCell
//  18 KLVPhotoPreviewViewModel -> KLVPhotoPreviewCell
//  19 KLVReportCopyrightViewModel -> KLVReportCopyrightCell (feature)
//  20 KLVImageStackViewModel -> KLVImageStackCell
//  21 KLVActivitiesViewModel -> KLVActivitiesCell (feature)
//  22 KLVButtonPairViewModel -> KLVButtonPairCell
//  23 KLVCarouselCellViewModel -> KLVCarouselCell (feature)
//  24 KLVImagesViewModel -> KLVImagesCell
//  25 KLVReportCompactViewModel -> KLVReportCompactCell (feature)
//  26 KLVTodayWeatherViewModel -> KLVTodayWeatherCell (feature)
//  27 KLVWeeklyWeatherViewModel -> KLVWeeklyWeatherCell (feature)
//  28 KLVAttributesCollectionViewModel -> KLVAttributesCollectionCell
//  29 KLVTextInputViewModel -> KLVTextInputCell
//  30 KLVThrobberViewModel -> KLVThrobberCell
//  31 KLVColorBarViewModel -> KLVColorBarCell (feature)
//  32 KLVMapRoseViewModel -> KLVMapRoseCell (feature)
//  33 KLVWindBarViewModel -> KLVWindBarCell (feature)
//  34 KLVForecastTableViewModel -> KLVForecastTableCell (feature)
//  35 KLVSpecialOfferCompactViewModel -> KLVSpecialOfferCompactCell (feature)
//  36 KLVHistoryYearViewModel -> KLVHistoryYearCell (feature)
//  37 KLVHistoryCalendarViewModel -> KLVHistoryCalendarCell (feature)
//  38 KLVLinkViewModel -> KLVLinkCell
//  39 KLVGapViewModel -> KLVGapCell
//     section controllers: KLVThrobberViewModel -> KLVThrobberSectionController,
//                          KLVInfoBannerViewModel -> KLVInfoBannerSectionController,
//                          KLVMapPinsViewModel -> KLVMapPinsSectionController
//  40 KLVCheckboxViewModel -> KLVCheckboxCell
//  41 KLVPollItemViewModel -> KLVPollItemCell (feature)
//  42 KLVFavoriteSpotCompactViewModel -> KLVFavoriteSpotCompactCell (feature)
//  43 KLVFavoritesWidgetDaysViewModel -> KLVFavoritesWidgetDaysCell (feature)
//  44 KLVManualViewViewModel -> KLVManualViewCell
//  45 KLVForecastOptionsViewModel -> KLVForecastOptionsCell (feature)
//  46 KLVStoriesCellViewModel -> KLVStoriesCell (feature)
//  47 KlvSnowWidgetViewModel -> KlvSnowWidgetCell (feature)
//  48 KlvForecastModelsRatesViewModel -> KlvForecastModelsRatesCell (feature)
//  49 KlvLiteWidgetViewModel -> KlvLiteWidgetCell (feature)
//  50 KLVDetailedLabelWithTipViewModel -> KLVDetailedLabelCellWithTip
//  51 KlvKbkLikeCommentViewModel -> KlvKbkLikeCommentCell (feature)
//  52 KlvKbkReporterViewModel -> KlvKbkReporterCell (feature)
//  53 KlvWhatIsBannerViewModel -> KlvWhatIsBannerCell (feature)
//  54 KlvCompareForecastsBannerViewModel -> KlvCompareForecastsBannerCell (feature)

#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_section_controller_builder.h"

namespace kelvra {

void KLVFormRegisterKitRows(KLVFormSectionControllerBuilder& builder) {
    // The kit's cells, in the order of the includes above.
    builder.registerCellClass<KLVLineCell, KLVLineViewModel>("KLVLineCell");
    builder.registerCellClass<KLVLogoCell, KLVLogoViewModel>("KLVLogoCell");
    KLVInfoBannerCell::registerRow(builder);  // 8, with its section controller
    builder.registerCellClass<KLVThrobberCell, KLVThrobberViewModel>("KLVThrobberCell");
    builder.registerCellClass<KLVLinkCell, KLVLinkViewModel>("KLVLinkCell");
    builder.registerCellClass<KLVProfileCompactCell, KLVProfileCompactViewModel>("KLVProfileCompactCell");
    builder.registerCellClass<KLVGapCell, KLVGapViewModel>("KLVGapCell");
    builder.registerSectionControlerClass<KLVThrobberSectionController, KLVThrobberViewModel>();
    builder.registerCellClass<KLVManualViewCell, KLVManualViewViewModel>("KLVManualViewCell");
    builder.registerCellClass<KLVSliderCell, KLVSliderViewModel>("KLVSliderCell");                      // 14
    builder.registerCellClass<KLVSegmentCell, KLVSegmentViewModel>("KLVSegmentCell");                   // 15
    builder.registerCellClass<KLVTextViewCell, KLVTextViewViewModel>("KLVTextViewCell");                // 16
    builder.registerCellClass<KLVFormattedLabelCell, KLVFormattedLabelViewModel>("KLVFormattedLabelCell");  // 17
    builder.registerCellClass<KLVTextInputCell, KLVTextInputViewModel>("KLVTextInputCell");             // 29
    builder.registerCellClass<KLVFormProgressCell, KLVFormProgressViewModel>("KLVFormProgressCell");
    builder.registerCellClass<KLVVcContainerCell, KLVVcContainerViewModel>("KLVVcContainerCell");
    builder.registerCellClass<KLVAttributesCollectionCell, KLVAttributesCollectionViewModel>(
        "KLVAttributesCollectionCell");
    builder.registerCellClass<KLVButtonCell, KLVButtonViewModel>("KLVButtonCell");
    builder.registerCellClass<KLVDetailedLabelCell, KLVDetailedLabelViewModel>("KLVDetailedLabelCell");
    builder.registerCellClass<KLVCheckmarkCell, KLVCheckmarkViewModel>("KLVCheckmarkCell");
    builder.registerCellClass<KLVButtonPairCell, KLVButtonPairViewModel>("KLVButtonPairCell");
    builder.registerCellClass<KLVCheckboxCell, KLVCheckboxViewModel>("KLVCheckboxCell");
    builder.registerCellClass<KLVDetailedLabelCellWithTip, KLVDetailedLabelWithTipViewModel>(
        "KLVDetailedLabelCellWithTip");
    builder.registerCellClass<KLVImagesCell, KLVImagesViewModel>("KLVImagesCell");                      // 24
    builder.registerSectionControlerClass<KLVMapPinsSectionController, KLVMapPinsViewModel>();
    builder.registerCellClass<KLVImageStackCell, KLVImageStackViewModel>("KLVImageStackCell");          // 20
    builder.registerCellClass<KLVPhotoPreviewCell, KLVPhotoPreviewViewModel>("KLVPhotoPreviewCell");
}

}  // namespace kelvra
