#pragma once

#include "model/AppSnapshot.h"

#include <QByteArray>

#include <optional>

// What a typical Qt client would do with the snapshot document: QJsonDocument,
// then a conversion into the same records with the same key matching and kind
// checks. Only a yardstick for the benchmarks; it reports no reasons.
namespace QtJsonBaseline {

std::optional<AppSnapshot> read(const QByteArray &json);

} // namespace QtJsonBaseline
