#pragma once
// The start-up work that prepares libraries and services before any screen exists, cut into small
// commands. The builder makes the fixed, ordered list; the application delegate executes them one
// after another at the start of its start-up sequence and logs each one. The red-badge command is
// not in the list: the delegate runs it each time the application enters the background.
// Main thread only.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra {

class Application;
class AppDelegate;
class KLVABTestingServiceInterface;

// The exception of a command that does not implement `execute`: name "Command".
class KLVCommandException : public std::logic_error {
public:
    explicit KLVCommandException(const std::string& reason) : std::logic_error(reason) {}
    static constexpr const char* kName = "Command";
    const char* name() const { return kName; }
};

class KLVAppDelegateCommandInterface {
public:
    virtual ~KLVAppDelegateCommandInterface() = default;
    virtual void execute() = 0;
    // A short name for the log line ("KLVInitLogsCommand").
    virtual std::string description() const = 0;
};

class KLVAppDelegateBaseCommand : public KLVAppDelegateCommandInterface {
public:
    // Raises KLVCommandException "Need implement method execute".
    void execute() override;
    std::string description() const override { return "KLVAppDelegateBaseCommand"; }

    Application* application = nullptr;           // not owned
    std::weak_ptr<AppDelegate> appDelegate;
    std::optional<nlohmann::json> launchOptions;  // none: a launch without options
};

using KLVAppDelegateCommandPtr = std::shared_ptr<KLVAppDelegateBaseCommand>;

// 1. The library layer's providers: the map-forecast base URL, then the query layer's user id.
class KlvAppDelegateInitKelvraLibCommand final : public KLVAppDelegateBaseCommand {
public:
    void execute() override;
    std::string description() const override { return "KlvAppDelegateInitKelvraLibCommand"; }
};

// 2. Nothing: the log function needs no set-up.
class KLVInitLogsCommand final : public KLVAppDelegateBaseCommand {
public:
    void execute() override {}
    std::string description() const override { return "KLVInitLogsCommand"; }
};

// 3. Starts the analytics and service packages, then adds the analytics workers.
class KLVInitAnalyticsCommand final : public KLVAppDelegateBaseCommand {
public:
    void execute() override;
    std::string description() const override { return "KLVInitAnalyticsCommand"; }

private:
    void p_setupAuthorizatonsAnalyticSystemsForKelvraPRO();
    void p_setupAnalyticsManager();
};

// 4. The API call-time tracker, kept by the application delegate.
class KLVInitAPITimeTrackerCommand final : public KLVAppDelegateBaseCommand {
public:
    void execute() override;
    std::string description() const override { return "KLVInitAPITimeTrackerCommand"; }
};

// 5. Forwards the launch to the social network and counts it.
class KLVAppDelegateTrackLaunchCommand final : public KLVAppDelegateBaseCommand {
public:
    void execute() override;
    std::string description() const override { return "KLVAppDelegateTrackLaunchCommand"; }
};

// 6. Removes "<caches>/YQImageLoader", the folder of an earlier image loader.
class KLVAppDelegateRemoveYQImageCacheData final : public KLVAppDelegateBaseCommand {
public:
    void execute() override;
    std::string description() const override { return "KLVAppDelegateRemoveYQImageCacheData"; }
};

class KLVStarupCommandsBuilder {
public:
    Application* application = nullptr;
    std::weak_ptr<AppDelegate> appDelegate;
    std::optional<nlohmann::json> launchOptions;

    // The six commands in order, each given the application, launch options and delegate.
    std::vector<KLVAppDelegateCommandPtr> build() const;
};

// Once per installation, on the first entry into the background of the first run: sets the icon
// badge to 1 when the A/B flag is on, and records "ab_red_badge_after_first_launch".
class KlvRedBadgeAfterFirstInstall {
public:
    static constexpr const char* kDidSetKey = "red_badge_after_first_launch_did_set";
    static constexpr const char* kIdentity = "ab_red_badge_after_first_launch";

    explicit KlvRedBadgeAfterFirstInstall(const KLVABTestingServiceInterface& abService) : abService_(abService) {}
    void execute();

private:
    const KLVABTestingServiceInterface& abService_;
};

}  // namespace kelvra
