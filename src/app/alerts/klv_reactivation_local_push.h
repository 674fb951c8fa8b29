#pragma once
// Reminders for users who stopped opening the application: every start-up replaces the previous
// launch's reminders with three new ones, 14, 30 and 45 days ahead.

namespace kelvra {

class YQRemoteNotificationCenter;

class KLVReactivationLocalPush {
public:
    KLVReactivationLocalPush() = delete;
    // Through the shared notification centre.
    static void createReactivationPushes();
    static void createReactivationPushes(YQRemoteNotificationCenter& center);
};

}  // namespace kelvra
