// A settings directory of the editor's own for one session, so that the
// editor opens another database without the user's settings file changing.
#pragma once

#include <string>

// The database file the argument of ellipsoid-editor-open names: DIR's
// datums.s3db, or the argument itself when it is a file of that name, as an
// absolute path whose directory has no links in it. A link in the file's
// place stays a link: the file name is kept, so the editor opens the path the
// user named and nothing is made beside the link's target. Throws
// std::runtime_error, creating nothing, for a missing directory, a directory
// without the file, and a file of another name.
std::string DatabaseNamedBy(const std::string& argument);

// A fresh private directory under $XDG_RUNTIME_DIR (else, when that is unset
// or cannot be written, $TMPDIR, else /tmp) to serve as XDG_CONFIG_HOME: its
// ellipsoid-editor/ellipsoid-editor.conf names the database's directory, and every other entry of
// the user's configuration directory is linked into it, so the editor still sees the user's Qt, KDE
// and GTK theme settings. Removed with everything in it (links, not what
// they point to) when the object goes.
class TPrivateSettings {
 public:
  explicit TPrivateSettings(const std::string& databaseDirectory);
  ~TPrivateSettings();
  TPrivateSettings(const TPrivateSettings&) = delete;
  TPrivateSettings& operator=(const TPrivateSettings&) = delete;

  const std::string& Path() const { return path_; }

 private:
  void Fill(const std::string& databaseDirectory) const;

  std::string path_;
};
