// SPDX-License-Identifier: GPL-3.0-or-later
// Recording, scripted dialogs for tests.
#include "support/scripted_dialogs.h"

namespace test_support {
namespace {

// The first queued answer, or nothing (a cancelled dialog) when none is queued.
std::optional<QString> take_front(QList<std::optional<QString>>& queue) {
    if (queue.isEmpty()) return std::nullopt;
    // A queued nothing also cancels the dialog, but it uses up its place in the queue.
    return queue.takeFirst();
}

}  // namespace

QStringList ScriptedDialogs::texts(Kind kind) const {
    QStringList result;
    for (const Shown& box : m_shown) {
        if (box.kind == kind) result << box.text;
    }
    return result;
}

void ScriptedDialogs::error(const QString& title, const QString& text) {
    m_shown.append({Kind::Error, title, text, {}, {}});
}

void ScriptedDialogs::information(const QString& title, const QString& text) {
    m_shown.append({Kind::Information, title, text, {}, {}});
}

void ScriptedDialogs::warning(const QString& title, const QString& text) {
    m_shown.append({Kind::Warning, title, text, {}, {}});
}

bool ScriptedDialogs::ask_yes_no(const QString& title, const QString& text,
                                 ui::DefaultAnswer default_answer) {
    // Recorded before the probe runs, so the probe already finds this question in last().
    m_shown.append({Kind::Question, title, text, {}, {}, default_answer});
    if (m_question_probe) {
        // Moved out and cleared before the call: the probe runs for one question only, and may
        // itself set a probe for the next one without that being wiped afterwards.
        auto probe = std::move(m_question_probe);
        m_question_probe = nullptr;
        probe(text);
    }
    // Read after the probe, which can therefore still queue the answer to this very question. The
    // default answer is only recorded; without a queued answer the result is false even when the
    // default is Yes.
    if (m_answers.empty()) return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::open_file(const QString& title,
                                                  const QList<ui::FileFilter>& filters) {
    m_shown.append({Kind::OpenFile, title, title, {}, filters});
    // Open and save dialogs draw from the same queue, so paths must be queued in the order in
    // which both kinds appear.
    return take_front(m_paths);
}

std::optional<QString> ScriptedDialogs::save_file(const ui::SaveFileRequest& request) {
    m_shown.append({Kind::SaveFile, request.title, request.title, request, request.filters});
    return take_front(m_paths);
}

std::optional<QString> ScriptedDialogs::masked_prompt(const QString& title, const QString& label) {
    m_shown.append({Kind::Prompt, title, label, {}, {}});
    // The same one-shot handling as for questions; the probe may still queue the text that this
    // prompt returns.
    if (m_prompt_probe) {
        auto probe = std::move(m_prompt_probe);
        m_prompt_probe = nullptr;
        probe();
    }
    return take_front(m_texts);
}

}  // namespace test_support
