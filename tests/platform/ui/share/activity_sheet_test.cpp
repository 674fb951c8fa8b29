// The share sheet: which actions it offers, where saved pictures go (new names, never
// overwriting), the copied link, what its completion hears, and the headless recorder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/progress_hud.h"
#include "platform/ui/share_sheet.h"
#include "platform/ui/system_facilities.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Runs the share sheet with a recorder that answers for the user, so picking a title leads
// straight to the completion handler. The fixture points the save folder into a temporary
// directory and collects shared items in `copied`, and the tests then compare the disk, that list
// and what the completion heard. Recorder, save folder and share handler are set on the classes
// rather than on one sheet, so they outlast it and have to be reset after each test. The last two
// tests put the presenter into a window, to follow a real presentation and the notice shown after
// saving.
std::vector<std::string> titlesOf(const ActivityViewController& sheet) {
    std::vector<std::string> titles;
    for (const auto& action : sheet.actions()) titles.push_back(action->title());
    return titles;
}

class ActivitySheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ActivityViewController::setSaveFolder((pictures / "KelvraPRO").string());
        ShareSheet::setHandler([this](const std::vector<std::string>& items) {
            copied.push_back(items);
            return std::string();
        });
    }
    // The share handler captures this fixture, so it has to be dropped before the fixture is
    // destroyed.
    void TearDown() override {
        ActivityViewController::setRecorder(nullptr);
        ActivityViewController::setSaveFolder("");
        ShareSheet::setHandler(nullptr);
    }
    // Presents a sheet with the recorder answering `choice`; returns what the completion heard.
    std::vector<std::pair<std::string, bool>> share(std::vector<Image> images, std::vector<std::string> texts,
                                                    std::optional<std::string> choice) {
        // The choice is captured by value because the recorder stays installed after share() has
        // returned, until the next call or TearDown replaces it.
        ActivityViewController::setRecorder([choice](const ActivityViewController&) { return choice; });
        auto sheet = std::make_shared<ActivityViewController>(std::move(images), std::move(texts));
        std::vector<std::pair<std::string, bool>> heard;
        // The handler writes into a local that is returned right after presentFrom, so this relies
        // on the recorder's answer being carried out inside that call.
        sheet->completionWithItemsHandler = [&heard](const std::string& type, bool completed) {
            heard.emplace_back(type, completed);
        };
        sheet->presentFrom(*presenter, true);
        return heard;
    }
    std::vector<std::filesystem::path> saved() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // With the error code a missing folder gives an empty list instead of an exception, so
        // tests can also ask before anything was saved.
        for (const auto& entry : std::filesystem::directory_iterator(pictures / "KelvraPRO", ec)) files.push_back(entry.path());
        // Directory iteration has no defined order; sorting makes the lists comparable.
        std::sort(files.begin(), files.end());
        return files;
    }

    testing::ScopedVirtualClock clock;
    testing::TempDir pictures;
    std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
    std::vector<std::vector<std::string>> copied;
    const Image picture = Image::withColor(Color(1, 0, 0, 1), Size(8, 8));
};

TEST_F(ActivitySheetTest, TheActionsFollowTheItems) {
    EXPECT_EQ(titlesOf(ActivityViewController({picture}, {"https://l.example/1"})),
              (std::vector<std::string>{"Save Image", "Copy Link", "Cancel"}));
    EXPECT_EQ(titlesOf(ActivityViewController({picture})), (std::vector<std::string>{"Save Image", "Cancel"}));
    EXPECT_EQ(titlesOf(ActivityViewController({}, {"https://l.example/1"})),
              (std::vector<std::string>{"Copy Link", "Cancel"}));
}

TEST_F(ActivitySheetTest, SavingMakesANewFileEveryTime) {
    using Heard = std::vector<std::pair<std::string, bool>>;
    // Nothing advances the virtual clock between the rounds, so all three saves want the same file
    // name and must be told apart by a suffix.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(share({picture}, {}, ActivityViewController::kSaveImageTitle),
                  (Heard{{ActivityViewController::kActivityTypeSaveToCameraRoll, true}}));
    }
    const auto files = saved();
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename().string());
    // This is sorted order, not the order of saving: '-' sorts before '.', so the first save,
    // which has no suffix, comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"KelvraPRO-1700000000-2.png", "KelvraPRO-1700000000-3.png",
                                               "KelvraPRO-1700000000.png"}))
        << "three saves in the same second: three files";
    EXPECT_EQ(ActivityViewController::lastSavedPath(), (pictures / "KelvraPRO" / "KelvraPRO-1700000000-3.png").string());
    for (const auto& file : files) {
        // The extra parentheses around the first iterator keep the next line from being parsed as
        // a function declaration.
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(Image::decode(bytes).ok()) << file;
    }

    // A folder that cannot be made: nothing saved, not completed.
    std::ofstream(pictures / "blocked") << "a file";
    // A plain file occupies the name of the parent, so no directory can be created below it. The
    // completion still names the save action but hears false, unlike a cancel, which names no
    // action.
    ActivityViewController::setSaveFolder((pictures / "blocked" / "inside").string());
    EXPECT_EQ(share({picture}, {}, ActivityViewController::kSaveImageTitle),
              (Heard{{ActivityViewController::kActivityTypeSaveToCameraRoll, false}}));
}

TEST_F(ActivitySheetTest, CopyingTheLinkAndCancelling) {
    using Heard = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(share({picture}, {"https://l.example/1"}, ActivityViewController::kCopyLinkTitle),
              (Heard{{ActivityViewController::kActivityTypeCopyToPasteboard, true}}));
    // One call with the link alone: the picture shared beside it is not handed over.
    EXPECT_EQ(copied, std::vector<std::vector<std::string>>{{"https://l.example/1"}});
    EXPECT_TRUE(saved().empty());

    // No answer, the Cancel title and a title the sheet does not offer must all end alike, with a
    // single completion that hears false.
    for (const std::optional<std::string>& choice :
         {std::optional<std::string>(), std::optional<std::string>("Cancel"), std::optional<std::string>("Print")}) {
        EXPECT_EQ(share({picture}, {"https://l.example/1"}, choice), (Heard{{"", false}}));
    }
    // The one entry is left from the copy above; none of the three cancelled rounds added another.
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_TRUE(saved().empty());
}

TEST_F(ActivitySheetTest, WithoutRecorderTheSheetIsShownAndItsCancelCompletesNothing) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<ActivityViewController>(std::vector<Image>{picture});
    std::vector<bool> heard;
    sheet->completionWithItemsHandler = [&heard](const std::string&, bool completed) { heard.push_back(completed); };
    // No recorder is set here, so the sheet is really presented; without animation the presenter
    // holds it as soon as the call returns.
    sheet->presentFrom(*presenter, false);
    EXPECT_EQ(presenter->presentedViewController(), sheet);
    sheet->tapOutside();
    // Sixty frames make one second, time for the dismissal to finish before the presenter is
    // checked.
    for (int frame = 0; frame < 60; ++frame) {
        window->layoutIfNeeded();
        clock.advance(1.0 / 60);
        pump();
    }
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_FALSE(presenter->presentedViewController());
}

// Saving from a shown screen says so in a short notice over it, also when the save failed.
TEST_F(ActivitySheetTest, SavingShowsAShortNotice) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    // The recorder answers the sheet, so the notice is looked up on the presenter's own view. The
    // last HUD is taken as the current one, and the helper reports a missing notice as text so
    // that a failure reads clearly.
    auto noticeAfterSaving = [&] {
        share({picture}, {}, ActivityViewController::kSaveImageTitle);
        const auto huds = ProgressHUD::HUDsForView(*presenter->view());
        return huds.empty() ? std::string("(none)") : huds.back()->label().text();
    };
    EXPECT_EQ(noticeAfterSaving(), ActivityViewController::kSavedNotice);
    EXPECT_EQ(saved().size(), 1u);
    // Three seconds of frames. The first notice has to be gone before the failing save, or the
    // second lookup could find the old one.
    for (int frame = 0; frame < 180; ++frame) {
        clock.advance(1.0 / 60);
        pump();
    }
    EXPECT_TRUE(ProgressHUD::HUDsForView(*presenter->view()).empty()) << "the notice goes by itself";

    std::ofstream(pictures / "blocked") << "a file";
    ActivityViewController::setSaveFolder((pictures / "blocked" / "inside").string());
    EXPECT_EQ(noticeAfterSaving(), ActivityViewController::kNotSavedNotice);
}

}  // namespace
}  // namespace kelvra
