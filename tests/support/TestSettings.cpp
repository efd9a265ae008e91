#include "TestSettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

TestSettings::TestSettings()
{
    Q_ASSERT(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

TestSettings::~TestSettings() = default;

QString TestSettings::filePath() const
{
    return m_dir.path() + u"/Orvane/Orvane ERP.conf"_s;
}
