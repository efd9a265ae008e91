#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A newer build that the appcast advertises.
struct AppUpdate
{
    QString version; // as in the appcast, untrimmed; the update's identity
    QString notes;   // empty when the appcast has none
    std::optional<QUrl> downloadURL;
    std::optional<QUrl> appStoreURL;

    // Where the download actions lead: the build itself when the appcast names
    // one, else the store page; nothing when neither is known.
    std::optional<QUrl> downloadLink() const { return downloadURL ? downloadURL : appStoreURL; }

    QString id() const { return version; }

    friend bool operator==(const AppUpdate &, const AppUpdate &) = default;
};
