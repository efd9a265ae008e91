#pragma once

#include "model/AppSection.h"
#include "stores/SecretStore.h"
#include "stores/SettingsKeys.h"

#include <QMap>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The backend address, kept in the per-user settings store under
// SettingsKeys::baseURL, and the options kept beside it.
// The text is kept exactly as typed; trimming and parsing happen only when a
// load derives its client from it.
//
// An address with a password ("https://user:password@host") is the one
// exception: the settings file, which others may read, keeps it without the
// password, and the whole address goes to the SecretStore. Reading puts the
// two together again.
//
// Every setting, this one and the others the application keeps in the same
// file, is written through write(), which checks that the store kept it: a
// failure is kept as a sentence for Settings to show, while the value stays
// in use in the process.
//
// Each assignment announces objectWillChange before the value is stored,
// also when it is unchanged; once it is stored and written, the setting's
// own signal says that it changed (only when it did), so that a change wakes
// only what depends on that setting.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    // The per-user settings store, the file every setting is kept in. The
    // one place that opens it: whoever reads or writes a setting gets the
    // store from here, the keys from SettingsKeys.
    static std::unique_ptr<QSettings> openStore();

    // Reads the store once; nothing is written until the first assignment
    // (except that an address stored with its password in the clear by an
    // older version is moved to the secret store at once). The password of
    // an address with a user may come a moment later: isSecretPending().
    explicit AppSettings(QObject *parent = nullptr);
    AppSettings(SecretStore::Place secrets, QObject *parent = nullptr);
    ~AppSettings() override;

    QString baseURL() const { return m_baseURL; }

    // What is shown when the backend can't be reached.
    using OfflineFigures = SettingsKeys::OfflineFigures;

    // How often the figures are loaded again by themselves, in minutes; 0 is
    // never. The choices are SettingsKeys::refreshMinutes's.
    int refreshMinutes() const { return m_refreshMinutes; }
    OfflineFigures offlineFigures() const { return m_offlineFigures; }
    // Whether closing the window leaves the application in the panel.
    bool keepInPanel() const { return m_keepInPanel; }

    // Announce, store and write the option as setBaseURL does. A value the
    // option does not offer is refused: false, and nothing changes.
    bool setRefreshMinutes(int minutes);
    bool setOfflineFigures(OfflineFigures figures);
    void setKeepInPanel(bool keep);

    // The sections whose new entries are told in a notification, in section
    // order; none by default.
    QList<AppSection> notifyNewEntries() const { return m_notifyNewEntries; }
    void setNotifyNewEntries(const QList<AppSection> &sections);

    // Announces, stores, then writes the store and flushes it to disk, every
    // time, also when the value is unchanged.
    void setBaseURL(const QString &baseURL);
    // The same for the text a keystroke in the address field leaves, so the
    // last keystroke survives the process being killed right after it;
    // except that nothing is written while the text may end in the first
    // characters of a password (AddressSecret::mayBeginPassword): that waits
    // for the keystroke that settles it, or for finishTyping().
    void typeBaseURL(const QString &baseURL);
    // Typing has ended (the field was left, or its address used; quitting
    // too): what it left that is not written yet is written as it stands.
    void finishTyping();

    // Where the last address with a password went.
    const SecretStore &secrets() const { return m_secrets; }

    // True while the address's password is still being asked for (the
    // desktop's secret store answers asynchronously, within its time-out);
    // secretSettled follows, also when the user typed meanwhile.
    bool isSecretPending() const { return m_secretPending; }

    // What a sentence of storeProblems() is about.
    enum class Stored {
        settingsFile, // the file could not be read at start
        address,
        password,
        refreshMinutes,
        offlineFigures,
        keepInPanel,
        notifyNewEntries,
        window, // its size and place
    };

    // Applies `change` to the settings store, flushes it to disk and checks
    // that it was kept. A failure leaves a sentence that names `what`; the
    // next write of the same that is kept clears it. Announces before a
    // sentence comes or goes, and says so through storeProblemsChanged after.
    bool write(Stored what, const std::function<void(QSettings &)> &change);

    // Why something is not kept, one sentence each, in the order of Stored:
    // the settings file when it could not be read at start, and every
    // setting whose last write failed. Empty while everything is kept.
    QStringList storeProblems() const;

Q_SIGNALS:
    // Emitted before the new value is stored. Carries no data.
    void objectWillChange();
    // The password asked for at start has come (baseURL() carries it now),
    // or will not.
    void secretSettled();
    // Each after an assignment has stored and written a value other than
    // the one before.
    void baseURLChanged();
    void refreshMinutesChanged(int minutes);
    void offlineFiguresChanged(AppSettings::OfflineFigures figures);
    void keepInPanelChanged(bool keep);
    void notifyNewEntriesChanged();
    // A sentence of storeProblems() came, went or changed.
    void storeProblemsChanged();

private:
    // `now`: the secret without the pause for further keystrokes.
    void persist(bool now = false);
    // Announces, stores and writes an offered value; false for another.
    template<typename Value, std::size_t Count>
    bool storeOption(Stored what, const SettingsKeys::Option<Value, Count> &option, Value &field, Value value);
    // False when `store`'s file could not be read, now or when this process
    // first opened it.
    static bool readWhenFirstOpened(const QSettings &store);
    static void markRead(const QString &fileName);
    QString unreadableCopyPath() const;
    void keepUnreadableCopy();
    QCoro::Task<> readSecret();
    void applySecret(const std::optional<QString> &secret);
    void settleSecret();
    void setProblem(Stored what, std::optional<QString> problem);
    static QString nameOf(Stored what);

    QString m_fileName;
    SecretStore m_secrets;
    QString m_baseURL;
    bool m_secretMayBeStored = false;
    bool m_secretPending = false;
    bool m_typedUnwritten = false; // the address typed last is not written yet
    // The file could not be read at start: its copy is kept before the
    // first write replaces what could not be read.
    bool m_unreadableAtStart = false;
    QMap<Stored, QString> m_problems;
    // Read from the store at start.
    int m_refreshMinutes;
    OfflineFigures m_offlineFigures;
    bool m_keepInPanel;
    QList<AppSection> m_notifyNewEntries;
};
