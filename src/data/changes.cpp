// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/changes.h"

namespace marqivo {

void Changes::scores(Changes *to, const Selection &where)
{
    // Static calls let an operation holding a possibly null pointer announce with one line.
    if (to) emit to->scoresChanged(where);
}

void Changes::gradeLists(Changes *to)
{
    if (to) emit to->gradeListsChanged();
}

void Changes::settings(Changes *to)
{
    if (to) emit to->settingsChanged();
}

// Direct connections run each lambda at once on the emitting thread, so m_heard is appended there
// without any lock.
ChangeRecord::ChangeRecord(Changes &source)
{
    // Heard on the announcing thread, whichever thread the record was made on.
    QObject::connect(
        &source, &Changes::scoresChanged, &source,
        [this](const Selection &where) {
            m_heard.append({Kind::Scores, where});
        },
        Qt::DirectConnection);
    QObject::connect(
        &source, &Changes::gradeListsChanged, &source,
        [this] {
            m_heard.append({Kind::GradeLists, {}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &source, &Changes::settingsChanged, &source,
        [this] {
            m_heard.append({Kind::Settings, {}});
        },
        Qt::DirectConnection);
}

void ChangeRecord::replay(Changes *to) const
{
    // Replays in heard order; a null `to` makes each call do nothing.
    for (const Heard &h : m_heard) {
        switch (h.kind) {
        case Kind::Scores:
            Changes::scores(to, h.where);
            break;
        case Kind::GradeLists:
            Changes::gradeLists(to);
            break;
        case Kind::Settings:
            Changes::settings(to);
            break;
        }
    }
}

} // namespace marqivo
