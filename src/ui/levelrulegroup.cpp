// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/levelrulegroup.h"

#include "data/changes.h"
#include "data/gradesettings.h"
#include "data/rules.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace marqivo::ui {

namespace {

const QString groupTitle = QStringLiteral("等级规则");
const QString byShareText = QStringLiteral("按满分比例");
const QString byPositionText = QStringLiteral("按年级名次");
const QString lettersLabel = QStringLiteral("等级:");
const QString shareLabel = QStringLiteral("最低得分率(%):");
const QString positionLabel = QStringLiteral("所占人数(%):");
const QString shareHint = QStringLiteral("得分达到满分的这个比例即得此等级,从高到低填写;最后一个等级取其余.");
const QString positionHint =
    QStringLiteral("按总分年级名次从前往后,各等级依次所占的人数比例;最后一个等级取其余.");
const QString rest = QStringLiteral("其余");
const QString saveText = QStringLiteral("保存等级");
const QString savedText = QStringLiteral("等级规则已保存.");

} // namespace

LevelRuleGroup::LevelRuleGroup(GradeWindow &window, QWidget *parent)
    : QGroupBox(groupTitle, parent), m_window(window)
{
    setObjectName(QStringLiteral("等级规则"));
    auto *layout = new QGridLayout(this);
    auto *kinds = new QHBoxLayout;
    m_byShare = new QRadioButton(byShareText, this);
    m_byShare->setObjectName(QStringLiteral("按满分比例"));
    m_byPosition = new QRadioButton(byPositionText, this);
    m_byPosition->setObjectName(QStringLiteral("按年级名次"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_byShare);
    group->addButton(m_byPosition);
    kinds->addWidget(m_byShare);
    kinds->addWidget(m_byPosition);
    kinds->addStretch(1);
    // The grid has one label column, levelPositions box columns and the save button's column; the
    // row of kinds spans all of them.
    layout->addLayout(kinds, 0, 0, 1, levelPositions + 2);

    layout->addWidget(new QLabel(lettersLabel, this), 1, 0);
    m_limitLabel = new QLabel(shareLabel, this);
    layout->addWidget(m_limitLabel, 2, 0);
    // Column k holds the k-th letter (row 1) above its limit (row 2); column 0 holds the labels.
    for (int k = 1; k <= levelPositions; ++k) {
        auto *letter = new QLineEdit(this);
        letter->setObjectName(QStringLiteral("等级框%1").arg(k));
        letter->setMaxLength(8);
        letter->setMinimumWidth(36);
        auto *limit = new QLineEdit(this);
        limit->setObjectName(QStringLiteral("下限框%1").arg(k));
        limit->setMinimumWidth(36);
        layout->addWidget(letter, 1, k);
        layout->addWidget(limit, 2, k);
        m_letters.append(letter);
        m_limits.append(limit);
        // Every edit of a letter recomputes which limit boxes mean anything.
        connect(letter, &QLineEdit::textChanged, this, &LevelRuleGroup::updateLimitBoxes);
    }
    m_save = new QPushButton(saveText, this);
    m_save->setObjectName(QStringLiteral("保存等级"));
    m_save->setAutoDefault(false);
    layout->addWidget(m_save, 1, levelPositions + 1, 2, 1);
    m_hint = new QLabel(shareHint, this);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: #555;"));
    layout->addWidget(m_hint, 3, 0, 1, levelPositions + 2);

    // `clicked`, unlike `toggled`, is not emitted by setChecked, so only the user's choices reach
    // kindChosen.
    connect(m_save, &QPushButton::clicked, this, &LevelRuleGroup::save);
    connect(m_byShare, &QRadioButton::clicked, this, &LevelRuleGroup::kindChosen);
    connect(m_byPosition, &QRadioButton::clicked, this, &LevelRuleGroup::kindChosen);
    fill();
}

void LevelRuleGroup::fill()
{
    const Session &session = m_window.session();
    // When loading fails, a warning is shown and the default by-share rule is used.
    const auto stored = loadLevelRule(GradeSettings(session.grade));
    if (!stored) showNotice(window(), Notice::warning(stored.error(), QStringLiteral("失败")));
    // m_stored is the rule kindChosen returns to when the user picks its kind again.
    m_stored = stored ? *stored : LevelRule::byShare();
    showRule(m_stored);
    // A guest sees the rule as it is and cannot change it.
    const bool administrator = session.isAdministrator();
    m_byShare->setEnabled(administrator);
    m_byPosition->setEnabled(administrator);
    // Read-only instead of disabled keeps the text readable and selectable for a guest. The save
    // button stays enabled, and save refuses a guest.
    for (QLineEdit *box : m_letters + m_limits)
        box->setReadOnly(!administrator);
}

void LevelRuleGroup::showRule(const LevelRule &rule)
{
    // m_shownKind lets kindChosen ignore a click on the kind that is already shown.
    m_shownKind = rule.kind;
    (rule.kind == LevelKind::ByShare ? m_byShare : m_byPosition)->setChecked(true);
    const bool share = rule.kind == LevelKind::ByShare;
    m_limitLabel->setText(share ? shareLabel : positionLabel);
    m_hint->setText(share ? shareHint : positionHint);
    for (int k = 0; k < levelPositions; ++k) {
        // value(k) gives an empty string past the end of the list, which clears the box.
        m_letters[k]->setText(rule.letters.value(k));
        m_limits[k]->setText(k < rule.limits.size() ? numberText(rule.limits[k]) : QString());
    }
    // A last pass over all the letters now shown sets each limit box's state and placeholder.
    updateLimitBoxes();
}

// Changing the kind starts from the stored rule of that kind, or the kind's usual one: limits of
// one kind mean nothing under the other.
void LevelRuleGroup::kindChosen()
{
    const LevelKind kind = m_byShare->isChecked() ? LevelKind::ByShare : LevelKind::ByPosition;
    if (kind == m_shownKind) return;
    // For example, with a by-position rule stored, choosing by-share shows the default share rule.
    // Choosing by-position again brings back the stored rule and drops any unsaved edits.
    showRule(kind == m_stored.kind
                 ? m_stored
                 : (kind == LevelKind::ByShare ? LevelRule::byShare() : LevelRule::byPosition()));
}

// The last letter takes the rest: its limit box (and every one after it) has nothing to say.
void LevelRuleGroup::updateLimitBoxes()
{
    int used = 0;
    // Letters count only up to the first empty box. With A, B, C and then an empty box, `used` is
    // 3: boxes 1 and 2 are enabled, box 3 shows 其余, and the rest are disabled.
    while (used < levelPositions && !m_letters[used]->text().trimmed().isEmpty())
        ++used;
    for (int k = 0; k < levelPositions; ++k) {
        const bool limited = k + 1 < used;
        m_limits[k]->setEnabled(limited);
        m_limits[k]->setPlaceholderText(k + 1 == used ? rest : QString());
        // Disabled boxes are emptied so that no leftover limit appears for a letter that takes the
        // rest.
        if (!limited) m_limits[k]->clear();
    }
}

LevelRule LevelRuleGroup::shownRule() const
{
    LevelRule rule;
    rule.kind = m_byShare->isChecked() ? LevelKind::ByShare : LevelKind::ByPosition;
    rule.letters.clear();
    rule.limits.clear();
    for (int k = 0; k < levelPositions; ++k) {
        const QString letter = m_letters[k]->text().trimmed();
        // Stops at the first empty letter, by the same rule updateLimitBoxes uses.
        if (letter.isEmpty()) break;
        rule.letters << letter;
    }
    // n letters give n-1 limits; the last letter takes the rest.
    for (qsizetype k = 0; k + 1 < rule.letters.size(); ++k) {
        double limit = 0;
        // An empty, unparsable or non-finite box counts as 0.
        if (!parseWholeNumber(m_limits[k]->text().trimmed(), &limit) || !std::isfinite(limit)) limit = 0;
        rule.limits << limit;
    }
    return rule;
}

void LevelRuleGroup::save()
{
    const Session &session = m_window.session();
    // Guests can still click 保存, since fill leaves the button enabled, so the check is made here.
    if (!session.isAdministrator()) {
        showNotice(window(), guestRefusal());
        return;
    }
    const LevelRule rule = shownRule();
    // The same check marqivo-cli levels --set makes; its words without the command line's example.
    const QString problem = levelRuleProblem(rule);
    if (!problem.isEmpty()) {
        showNotice(window(), Notice::info(problem + QLatin1Char('.'), QStringLiteral("操作提示")));
        return;
    }
    // The write announces the change through the window's change object.
    const Status written = saveLevelRule(session.role, session.grade, rule, &m_window.changes());
    if (!written) {
        showNotice(window(), Notice::warning(written.error(), QStringLiteral("失败")));
        return;
    }
    // m_stored changes only after a successful write, so switching kinds later returns to what is
    // actually saved.
    m_stored = rule;
    showNotice(window(), Notice::timed(savedText, QStringLiteral("操作提示")));
    emit saved();
}

} // namespace marqivo::ui
