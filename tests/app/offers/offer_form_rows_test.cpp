/*
 * Checks the form rows that the offer screens build, from the data in a row to the cell that draws
 * it. Most tests follow one path: a builder function makes a row descriptor, the cell registry
 * makes a cell for it, and setting the row on the cell applies the row's configuration. Validators
 * are checked first on single rows and then through a whole form. The options screen needs an
 * installed string table, so its test runs in a fixture that installs one and removes it
 * afterwards. The layout tests set frames by hand, because no table view is there to size the
 * cells.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/offers/klv_form_rows.h"
#include "app/offers/klv_special_offer.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/navigation_bar.h"

namespace kelvra {
namespace {

// Returns the first entry under the key path as text. The "<unset>" marker keeps a missing entry
// apart from one set to empty text, which the phone row without title or hint expects.
std::string configText(const FormCellConfig& config, const std::string& keyPath) {
    for (const auto& [key, value] : config) {
        if (key == keyPath) return formConfigText(value);
    }
    return "<unset>";
}

bool hasKeyPath(const FormCellConfig& config, const std::string& keyPath) {
    return std::any_of(config.begin(), config.end(), [&](const auto& entry) { return entry.first == keyPath; });
}

TEST(OfferFormValidator, NotEmptyAcceptsNumbersAndTextButNotEmptiness) {
    struct Case {
        const char* name;
        FormValue value;
        bool valid;
    };
    // Emptiness means no value or zero-length text. The number 0 is an answer somebody typed, and
    // an empty list passes because this validator does not look inside lists.
    const Case cases[] = {
        {"no value", std::monostate{}, false},
        {"empty text", std::string(), false},
        {"text", std::string("Kite school"), true},
        {"the number 0 of an edited integer row", 0.0, true},
        {"an empty list is not text", FormList{}, true},
    };
    for (const auto& c : cases) {
        // A new row for each case keeps the value of one case from reaching the next. The title
        // matters here, since the message is built from it.
        auto row = FormRowDescriptor::formRowDescriptorWithTag("tag", FormRowType::Integer, "Discount");
        row->setValue(c.value);
        const auto status = KLVFormBlockValidator::notEmptyValidator()->isValid(row);
        EXPECT_EQ(status.isValid, c.valid) << c.name;
        EXPECT_EQ(status.msg, c.valid ? "" : "Discount is required") << c.name;
        // The status must carry the very row it judged, for valid rows too, so that a form can
        // point back at the field.
        EXPECT_EQ(status.rowDescriptor, row) << c.name;
    }
}

TEST(OfferFormValidator, FormReportsFailuresInFormOrderAndABlocklessValidatorPasses) {
    auto form = FormDescriptor::formDescriptorWithTitle();
    auto section = FormSectionDescriptor::formSectionWithTitle();
    for (const char* title : {"Name", "Phone"}) {
        // The title also serves as the tag. The value is monostate, so both rows fail the
        // not-empty check.
        auto row = KLVFormTextRow(title, FormRowType::Text, std::string(title), std::nullopt, std::monostate{});
        row->addValidator(KLVFormBlockValidator::notEmptyValidator());
        // A validator without a block must pass. If it counted as a failure, the two rows would
        // give four errors instead of two.
        row->addValidator(std::make_shared<KLVFormBlockValidator>(nullptr));
        section->addFormRow(row);
    }
    form->addFormSection(section);
    const auto errors = form->formValidationErrors();
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run when
    // it is shorter.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].msg, "Name is required");
    EXPECT_EQ(errors[1].msg, "Phone is required");
}

TEST(OfferFormRows, TextRowPlaceholderCellClassAndColours) {
    struct Case {
        FormRowType type;
        std::optional<std::string> title;
        std::optional<std::string> hint;
        const char* placeholderKeyPath;
        const char* placeholder;
        const char* cellClass;
    };
    // The placeholder falls back from the hint to the title and then to empty text: "Your name"
    // wins over "Name", "E-mail" stands in for a missing hint, and the phone row has neither.
    const Case cases[] = {
        {FormRowType::Text, "Name", "Your name", "textField.placeholder", "Your name", "KLVFormTextFieldCell"},
        {FormRowType::Email, "E-mail", std::nullopt, "textField.placeholder", "E-mail", "KLVFormTextFieldCell"},
        {FormRowType::Phone, std::nullopt, std::nullopt, "textField.placeholder", "", "KLVFormTextFieldCell"},
        {FormRowType::TextView, "About", std::nullopt, "textView.placeholder", "About", "KLVFormTextViewCell"},
    };
    for (const auto& c : cases) {
        auto row = KLVFormTextRow("tag", c.type, c.title, c.hint, std::monostate{});
        // The placeholder is looked up in the configuration for the configure step, while the
        // colours below are looked up in the general one. Moving an entry from one to the other
        // breaks this test.
        EXPECT_EQ(configText(row->cellConfigAtConfigure(), c.placeholderKeyPath), c.placeholder) << c.placeholder;
        EXPECT_EQ(row->cellClass(), c.cellClass);
        EXPECT_TRUE(hasKeyPath(row->cellConfig(), "self.tintColor"));
        // A text view has no textField, so a colour under that key path must not be set for it.
        EXPECT_EQ(hasKeyPath(row->cellConfig(), "textField.textColor"), c.type != FormRowType::TextView);

        // The configured cell shows the placeholder.
        auto cell = FormCellRegistry::makeCell(*row);
        cell->setRowDescriptor(row);
        if (auto* field = dynamic_cast<KLVFormTextFieldCell*>(cell.get())) {
            EXPECT_EQ(field->textField().placeholder(), c.placeholder);
        } else {
            auto* view = dynamic_cast<KLVFormTextViewCell*>(cell.get());
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->textView().placeholder(), c.placeholder);
        }
    }
}

TEST(OfferFormRows, OptionsRowOrdersByCodeAndSelectsAllOnlyWhenAsked) {
    // The map sorts by code, which gives BOAT, KITE, SUP whatever the order written here. That is
    // why index 0 is BOAT and index 1 shows "Kite".
    const std::map<std::string, std::string> codes = {{"SUP", "Sup"}, {"KITE", "Kite"}, {"BOAT", "Boat"}};
    auto row = KLVFormOptionsRow("sports", "Sports", codes, {"SUP"}, false);
    ASSERT_EQ(row->selectorOptions().size(), 3u);
    EXPECT_EQ(formEntryValue(row->selectorOptions()[0]), "BOAT");
    EXPECT_EQ(formEntryDisplayText(row->selectorOptions()[1]), "Kite");
    EXPECT_EQ(row->selectorTitle(), "Sports");
    EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*row), (std::set<std::string>{"SUP"}));

    // With nothing selected, the last argument decides: false leaves the selection empty, true
    // selects all three codes.
    EXPECT_TRUE(KLVFormSelectedOptionIdentifiers(*KLVFormOptionsRow("s", "S", codes, {}, false)).empty());
    EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*KLVFormOptionsRow("s", "S", codes, {}, true)),
              (std::set<std::string>{"BOAT", "KITE", "SUP"}));
}

TEST(OfferFormRows, SelectedIdentifiersMixTextAndOptionsSkipOthersAndDeduplicate) {
    auto row = FormRowDescriptor::formRowDescriptorWithTag("t", FormRowType::MultipleSelector);
    // Four entries give two identifiers: KITE comes once as text and once as an option and is
    // merged, SUP comes as an option, and the plain object has no code and is skipped.
    row->setValue(FormList{std::string("KITE"), std::make_shared<const KLVFormSelectableOption>("KITE", "Kite"),
                           std::make_shared<const KLVFormSelectableOption>("SUP", "Sup"),
                           std::make_shared<const FormObject>()});
    EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*row), (std::set<std::string>{"KITE", "SUP"}));
    row->setValue(std::string("KITE"));
    EXPECT_TRUE(KLVFormSelectedOptionIdentifiers(*row).empty()) << "a value that is no list has no identifiers";
}

class OfferOptionsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"flea_add_offer_filter_button_select_all", "Select all"},
               {"flea_add_offer_filter_button_unselect", "Unselect"}}}})));
    }
    // The table is installed globally, so it is taken out again before other tests run.
    void TearDown() override { LocalizedStrings::install(nullptr); }
};

TEST_F(OfferOptionsScreen, CodesCountForTheButtonAndThePressReplacesThemWithOptions) {
    const std::map<std::string, std::string> codes = {{"KITE", "Kite"}, {"SUP", "Sup"}};
    // The selection is given as plain codes, not option objects, so the button must count both
    // forms. Two selected out of two makes it offer "Unselect".
    auto row = KLVFormOptionsRow("sports", "Sports", codes, {"KITE", "SUP"}, false);
    auto screen = std::make_shared<KLVFormOptionsViewController>();
    screen->setRowDescriptor(row);
    screen->loadViewIfNeeded();
    ASSERT_TRUE(screen->selectAllButton());
    EXPECT_EQ(screen->selectAllButton()->title(), "Unselect") << "two codes as text count as two selected";

    // With everything selected the press clears the list; the next press, from an empty list,
    // fills it again.
    screen->pressSelectAllButton();
    EXPECT_TRUE(std::get<FormList>(row->value()).empty());
    EXPECT_EQ(screen->selectAllButton()->title(), "Select all");

    screen->pressSelectAllButton();
    const auto& list = std::get<FormList>(row->value());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<FormObjectPtr>(list[0])) << "the press stores the option objects";
    EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*row), (std::set<std::string>{"KITE", "SUP"}));
    EXPECT_EQ(screen->selectAllButton()->title(), "Unselect");

    // Toggling an option given as text takes it out by its code, and the button follows.
    row->setValue(FormList{std::string("KITE"), std::string("SUP")});
    // Index 0 is KITE in code order. Removing it leaves one of two selected, so the button goes
    // back to "Select all".
    screen->toggleOptionAtIndex(0);
    EXPECT_EQ(KLVFormSelectedOptionIdentifiers(*row), (std::set<std::string>{"SUP"}));
    EXPECT_EQ(screen->selectAllButton()->title(), "Select all");
}

TEST(OfferFormRows, SliderRowHasOneStepPerUnitAndTheCellSnapsIntoRange) {
    auto row = KLVFormSliderRow("radius", "Radius", 0, 200, 50);
    EXPECT_EQ(std::get<double>(row->value()), 50);
    auto cell = std::dynamic_pointer_cast<FormSliderCell>(FormCellRegistry::makeCell(*row));
    ASSERT_TRUE(cell);
    cell->setRowDescriptor(row);
    // The range 0 to 200 in steps of one unit gives 200 steps, so 73.4 snaps to 73.
    EXPECT_EQ(cell->steps(), 200);
    EXPECT_EQ(cell->slider().minimumValue(), 0);
    EXPECT_EQ(cell->slider().maximumValue(), 200);
    EXPECT_EQ(cell->slider().minimumTrackTintColor(), Color::fromHex(0x6A849B));
    EXPECT_EQ(cell->slider().value(), 50);
    EXPECT_EQ(cell->snappedValue(73.4f), 73);
    EXPECT_EQ(cell->snappedValue(-4), 0);
    EXPECT_EQ(cell->snappedValue(250), 200);
    // NaN compares false with both ends of the range, so a plain clamp would let it through. The
    // cell must answer with the minimum instead.
    EXPECT_EQ(cell->snappedValue(std::nanf("")), 0);
}

TEST(OfferFormCells, TitleSitsAboveTheInputAndAnImageWithoutTitleLaysOut) {
    auto row = KLVFormTextRow("name", FormRowType::Text, std::nullopt, std::string("Hint"), std::monostate{});
    auto cell = std::dynamic_pointer_cast<KLVFormTextFieldCell>(FormCellRegistry::makeCell(*row));
    ASSERT_TRUE(cell);
    cell->setRowDescriptor(row);
    cell->imageView().setImage(Image::withColor(Color::fromHex(0xFF0000), Size(20, 20)));
    // The height comes from the cell's own measure for this width, so the layout is checked at the
    // size the form would give it.
    cell->setFrame(Rect(0, 0, 320, cell->formDescriptorCellHeight(320)));
    cell->contentView().setFrame(cell->bounds());
    cell->layoutSubviews();
    // Without a title the label stays in the vertical chain but gets no horizontal constraint; the
    // image takes the right edge instead.
    EXPECT_EQ(cell->customConstraints(), (std::vector<std::string>{"V:|-11-[label]-[textField]-11-|",
                                                                   "H:[imageView]-|", "H:|-[textField]-|"}));
    EXPECT_EQ(cell->imageView().frame().maxX(), 320 - FormBaseCell::kMargin);
    EXPECT_EQ(cell->textField().frame().minX(), FormBaseCell::kMargin);
    EXPECT_EQ(cell->textField().frame().maxY(), cell->contentView().bounds().size.height - 11);

    auto titled = KLVFormTextRow("details", FormRowType::TextView, std::string("About"), std::nullopt, std::monostate{});
    auto textCell = std::dynamic_pointer_cast<KLVFormTextViewCell>(FormCellRegistry::makeCell(*titled));
    ASSERT_TRUE(textCell);
    textCell->setRowDescriptor(titled);
    // A height of 60 leaves less than 100 points for the text view, so the check below shows that
    // the minimum wins over the room available.
    textCell->setFrame(Rect(0, 0, 320, 60));
    textCell->contentView().setFrame(textCell->bounds());
    textCell->layoutSubviews();
    EXPECT_EQ(textCell->customConstraints()[1], "H:|-[label]-|");
    EXPECT_GE(textCell->textView().frame().size.height, 100) << "the text view keeps at least 100 points";
    EXPECT_GT(textCell->textView().frame().minY(), textCell->textLabel().frame().maxY());
    // The sum is the top margin, the gap under the title, the minimum text height and the bottom
    // margin, 130 in all. The title's own height comes on top, hence a lower bound.
    EXPECT_GE(textCell->formDescriptorCellHeight(320), 11 + 8 + 100 + 11);
}

}  // namespace
}  // namespace kelvra
