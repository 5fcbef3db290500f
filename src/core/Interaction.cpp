/*
 * Holds the implementation in use behind one pointer and plays back scripted answers. A scripted
 * call that needs an answer first records what was asked, then takes the front entry of its queue,
 * or gives a fallback when the queue is empty. textInput and chooseItem draw on the same queue of
 * texts, chooseFolder and chooseSaveFile on the same queue of paths, so answers must be queued in
 * the order the calls will come.
 */
#include "core/Interaction.h"

#include <cstdio>

namespace {
ScriptedInteraction defaultInteraction(true);
// Never null: setUserInteraction puts the default back for nullptr, so userInteraction can
// dereference it unchecked.
Interaction *current = &defaultInteraction;
} // namespace

Interaction &userInteraction() { return *current; }
void setUserInteraction(Interaction *impl) { current = impl ? impl : &defaultInteraction; }

// Appends to the log before an answer is taken, so callers can fill in dir or buttons through
// m_log.back() straight afterwards.
void ScriptedInteraction::record(Kind kind, const QString &text, const QString &title, bool defaultYes)
{
    m_log.push_back({kind, text, title, defaultYes});
    // Without a person to answer, questions and prompts are shown too, so that a refusal
    // that follows them is understood.
    if (m_echo && kind != Kind::OpenFiles && kind != Kind::Folder && kind != Kind::SaveFile) {
        fprintf(stderr, "%s\n", text.toUtf8().constData());
        fflush(stderr);
    }
}

void ScriptedInteraction::information(const QString &text, const QString &title)
{
    record(Kind::Information, text, title);
}
void ScriptedInteraction::warning(const QString &text, const QString &title) { record(Kind::Warning, text, title); }
void ScriptedInteraction::error(const QString &text, const QString &title) { record(Kind::Error, text, title); }

bool ScriptedInteraction::question(const QString &text, const QString &title, bool defaultYes)
{
    record(Kind::Question, text, title, defaultYes);
    // defaultYes is logged but does not decide the answer: with nothing queued it is
    // defaultAnswer, false unless a caller sets it.
    if (m_answers.empty())
        return defaultAnswer;
    bool a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedInteraction::textInput(const QString &caption, const QString &prompt,
                                                      const QString &initial, bool password)
{
    record(Kind::TextInput, prompt);
    if (m_texts.empty())
        return std::nullopt;
    // A queued nullopt plays a cancelled prompt, while a queued empty string comes back as an
    // entered, empty text.
    const bool given = m_texts.front().has_value();
    const QString t = given ? *m_texts.front() : QString();
    m_texts.pop_front();
    return given ? std::optional<QString>(t) : std::nullopt;
}

std::optional<QString> ScriptedInteraction::chooseItem(const QString &, const QString &instruction, const QStringList &items)
{
    record(Kind::Choice, instruction);
    if (m_texts.empty())
        return std::nullopt;
    const std::optional<QString> t = m_texts.front();
    // The text is used up even when it matches no item, so the next call gets the next one.
    m_texts.pop_front();
    if (!t || !items.contains(*t))
        return std::nullopt;
    return t;
}

QStringList ScriptedInteraction::chooseOpenFiles(const QString &caption, const QString &dir, const QString &)
{
    record(Kind::OpenFiles, caption);
    m_log.back().dir = dir;
    if (m_files.empty())
        return {};
    QStringList f = m_files.front();
    m_files.pop_front();
    return f;
}

QString ScriptedInteraction::chooseFolder(const QString &caption, const QString &dir)
{
    record(Kind::Folder, caption);
    m_log.back().dir = dir;
    if (m_paths.empty())
        return {};
    QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QString ScriptedInteraction::chooseSaveFile(const QString &caption, const QString &dir, const QString &)
{
    record(Kind::SaveFile, caption);
    m_log.back().dir = dir;
    if (m_paths.empty())
        return {};
    QString p = m_paths.front();
    m_paths.pop_front();
    return p;
}

QStringList ScriptedInteraction::texts() const
{
    QStringList r;
    for (const auto &e : m_log)
        r << e.text;
    return r;
}

QStringList ScriptedInteraction::texts(Kind kind) const
{
    QStringList r;
    for (const auto &e : m_log)
        if (e.kind == kind)
            r << e.text;
    return r;
}

int ScriptedInteraction::buttonChoice(const QString &text, const QStringList &buttons, const QString &title)
{
    record(Kind::ButtonChoice, text, title);
    m_log.back().buttons = buttons;
    // -1 is what a closed message gives, so an empty queue acts as no choice.
    if (m_choices.empty())
        return -1;
    const int i = m_choices.front();
    m_choices.pop_front();
    return i;
}
