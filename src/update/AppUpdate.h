#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A newer build that the update feed advertises.
struct AppUpdate
{
    QString version; // as in the feed, untrimmed; the update's identity
    QString notes;   // empty when the feed has none
    std::optional<QUrl> downloadURL;
    std::optional<QUrl> appStoreURL;

    // Where the download actions lead: the build itself when the feed names
    // one, else the store page; nothing when neither is known.
    std::optional<QUrl> downloadLink() const { return downloadURL ? downloadURL : appStoreURL; }

    QString id() const { return version; }

    friend bool operator==(const AppUpdate &, const AppUpdate &) = default;
};
