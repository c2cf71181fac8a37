#include "main/database_location.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

std::string DatabaseDirectory() {
  const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "ellipsoid-editor",
                           "ellipsoid-editor");
  const QString configured = settings.value("DatabaseDirectory").toString();
  if (!configured.isEmpty()) return configured.toStdString();
  return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
          "/ellipsoid-editor")
      .toStdString();
}

std::string DatabaseFilePath() {
  return QDir(QString::fromStdString(DatabaseDirectory()))
      .filePath(kDatabaseFileName)
      .toStdString();
}
