#pragma once
// Every message, question and file choice the work code needs from the user goes through
// this service. The desktop program installs the widget implementation; tests and the
// command line install ScriptedInteraction, which records the texts and plays back answers.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class Interaction {
public:
    virtual ~Interaction() = default;
    // An empty title means the application's title.
    virtual void information(const QString &text, const QString &title = QString()) = 0;
    virtual void warning(const QString &text, const QString &title = QString()) = 0;
    virtual void error(const QString &text, const QString &title = QString()) = 0;
    // Yes/no question; true for yes. defaultYes chooses the button Enter presses.
    virtual bool question(const QString &text, const QString &title = QString(), bool defaultYes = true) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> textInput(const QString &caption, const QString &prompt,
                                             const QString &initial = QString(), bool password = false) = 0;
    virtual QStringList chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &dir) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    // One of the items from a drop-down list under an instruction; nullopt when cancelled.
    virtual std::optional<QString> chooseItem(const QString &caption, const QString &instruction, const QStringList &items) = 0;
    // A message with a button for each choice; the index of the one pressed, -1 when the
    // message was closed. Esc closes it.
    virtual int buttonChoice(const QString &text, const QStringList &buttons, const QString &title = QString())
    {
        Q_UNUSED(buttons);
        information(text, title);
        return -1;
    }
};

Interaction &userInteraction();
// Installs an implementation (not owned); nullptr restores the default scripted one.
void setUserInteraction(Interaction *impl);

class ScriptedInteraction : public Interaction {
public:
    enum class Kind { Information, Warning, Error, Question, TextInput, OpenFiles, Folder, SaveFile, Choice, ButtonChoice };
    struct Entry {
        Kind kind;
        QString text;
        QString title;          // messages and questions: as asked (empty = application title)
        bool defaultYes = true; // questions only
        QString dir{};          // file and folder choices: the folder they start in
        QStringList buttons{};  // button choices: the buttons offered
    };

    // When echo is on, messages are also written to standard error (command line use).
    explicit ScriptedInteraction(bool echo = false) : m_echo(echo) {}

    void information(const QString &text, const QString &title = QString()) override;
    void warning(const QString &text, const QString &title = QString()) override;
    void error(const QString &text, const QString &title = QString()) override;
    bool question(const QString &text, const QString &title = QString(), bool defaultYes = true) override;
    std::optional<QString> textInput(const QString &caption, const QString &prompt, const QString &initial,
                                     bool password) override;
    QStringList chooseOpenFiles(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &dir) override;
    QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) override;
    // Plays back the queued texts (queueText), as textInput does; a text that is not one of
    // the items counts as cancelled.
    std::optional<QString> chooseItem(const QString &caption, const QString &instruction, const QStringList &items) override;
    int buttonChoice(const QString &text, const QStringList &buttons, const QString &title = QString()) override;

    // Answers played back in order; with none queued a question answers defaultAnswer and
    // choosers answer "cancelled".
    void queueAnswer(bool yes) { m_answers.push_back(yes); }
    void queueText(std::optional<QString> text) { m_texts.push_back(std::move(text)); }
    void queueFiles(QStringList files) { m_files.push_back(std::move(files)); }
    void queuePath(QString path) { m_paths.push_back(std::move(path)); }
    void queueButton(int index) { m_choices.push_back(index); }
    bool defaultAnswer = false;

    const std::vector<Entry> &log() const { return m_log; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    void clear() { m_log.clear(); }

private:
    void record(Kind kind, const QString &text, const QString &title = QString(), bool defaultYes = true);
    bool m_echo;
    std::vector<Entry> m_log;
    std::deque<bool> m_answers;
    std::deque<std::optional<QString>> m_texts;
    std::deque<QStringList> m_files;
    std::deque<QString> m_paths;
    std::deque<int> m_choices;
};

// Keeps an implementation installed for the lifetime of the guard.
class ScopedInteraction {
public:
    explicit ScopedInteraction(Interaction *i) { setUserInteraction(i); }
    ~ScopedInteraction() { setUserInteraction(nullptr); }
};
