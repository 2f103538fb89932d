// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs for tests: answers are queued beforehand and every box shown is recorded.
#pragma once

#include "ui/dialogs.h"

#include <QList>
#include <deque>
#include <functional>

namespace test_support {

class ScriptedDialogs final : public ui::Dialogs {
  public:
    enum class Kind { Error, Information, Warning, Question, OpenFile, SaveFile, Prompt };

    struct Shown {
        Kind kind;
        QString title;
        QString text;  // the message, question, prompt label, or the file dialog's title
        ui::SaveFileRequest save_request;                           // for SaveFile
        QList<ui::FileFilter> filters;                              // for OpenFile and SaveFile
        ui::DefaultAnswer default_answer = ui::DefaultAnswer::Yes;  // for Question
    };

    // Answers taken in order; a question without a queued answer is answered "no" and a file
    // dialog or prompt without one is cancelled.
    void queue_answer(bool yes) { m_answers.push_back(yes); }
    void queue_path(std::optional<QString> path) { m_paths.push_back(std::move(path)); }
    void queue_text(std::optional<QString> text) { m_texts.push_back(std::move(text)); }

    // Runs when the next question is asked, before it is answered: lets a test look at the
    // screen behind the question.
    void on_next_question(std::function<void(const QString& text)> probe) {
        m_question_probe = std::move(probe);
    }

    // Runs when the next masked prompt is shown, before it is answered.
    void on_next_prompt(std::function<void()> probe) { m_prompt_probe = std::move(probe); }

    const QList<Shown>& shown() const { return m_shown; }
    const Shown& last() const { return m_shown.back(); }
    // The shown boxes of one kind, as their texts.
    QStringList texts(Kind kind) const;
    void clear() { m_shown.clear(); }

    void error(const QString& title, const QString& text) override;
    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
    using ui::Dialogs::ask_yes_no;
    bool ask_yes_no(const QString& title, const QString& text,
                    ui::DefaultAnswer default_answer) override;
    std::optional<QString> open_file(const QString& title,
                                     const QList<ui::FileFilter>& filters) override;
    std::optional<QString> save_file(const ui::SaveFileRequest& request) override;
    std::optional<QString> masked_prompt(const QString& title, const QString& label) override;

  private:
    QList<Shown> m_shown;
    std::deque<bool> m_answers;
    QList<std::optional<QString>> m_paths;
    QList<std::optional<QString>> m_texts;
    std::function<void(const QString&)> m_question_probe;
    std::function<void()> m_prompt_probe;
};

}  // namespace test_support
