// SPDX-License-Identifier: GPL-3.0-or-later
// Only an administrator changes a grade: its scores, its accounts and its settings. Every core
// operation that writes takes the role it runs for and refuses a guest itself, so both front ends
// give the same refusal and no window or command can leave the check out.
#pragma once

#include "data/notice.h"
#include "data/result.h"
#include "data/session.h"

namespace marqivo {

inline bool mayChangeGrade(UserRole role)
{
    return role == UserRole::Administrator;
}

// The refusal of a change asked for by a guest, as a failure; guestRefusal() is its notice.
inline Failure guestRefusedFailure()
{
    return fail(FailureKind::GuestRefused, texts::guestRefused);
}

} // namespace marqivo
