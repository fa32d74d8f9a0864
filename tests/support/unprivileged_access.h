#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

// Permission bits don't stop the superuser, and the suite may run as root. While an
// UnprivilegedAccess lives, this thread's file access is checked as for the user "nobody",
// so unreadable files and read-only folders behave as they do for an ordinary user.
// Files created meanwhile belong to that user: create them in a folder everyone may write to.
class UnprivilegedAccess {
public:
    UnprivilegedAccess()
    {
#ifdef Q_OS_LINUX
        if (geteuid() == 0) {
            setfsgid(kNobody);
            setfsuid(kNobody);
            switched_ = setfsuid(uid_t(-1)) == kNobody;
        }
#endif
    }
    ~UnprivilegedAccess()
    {
#ifdef Q_OS_LINUX
        if (switched_) {
            setfsuid(0);
            setfsgid(0);
        }
#endif
    }
    UnprivilegedAccess(const UnprivilegedAccess &) = delete;
    UnprivilegedAccess &operator=(const UnprivilegedAccess &) = delete;

    // Whether permission bits now keep this thread out.
    bool PermissionsApply() const
    {
#ifdef Q_OS_LINUX
        return switched_ || geteuid() != 0;
#else
        return true;
#endif
    }

private:
#ifdef Q_OS_LINUX
    static constexpr uid_t kNobody = 65534;
    bool switched_ = false;
#endif
};
