// The real editor in this process, on Qt's offscreen platform: a fresh
// application object, the configuration and data directories in a temporary
// directory, and the window created exactly as the program creates it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/app/application.h"
#include "gui/window/frm_set_ellipsoid.h"
#include "support/temp_dir.h"

class EditorSession {
 public:
  // Points the settings at a temporary home; the database directory is the
  // default one there unless `databaseDirectory` is given.
  explicit EditorSession(const std::string& databaseDirectory = "");
  ~EditorSession();

  // The database file the window will open.
  const std::string& DatabasePath() const { return databasePath_; }
  // Writes the sample database to DatabasePath().
  void CreateSampleDatabase();
  // Writes a table ELLIPSOIDS of the sample's shape (CODE VARCHAR(8) the
  // primary key) holding `rows`, each an SQL value list, to DatabasePath().
  void CreateTableWithRows(const std::vector<std::string>& rows);

  // Initialize, CreateForm, show and activate the window.
  TfrmSetEllipsoid* Start();
  TfrmSetEllipsoid* Form() const { return frmSetEllipsoid; }
  TApplication& Application() { return *application_; }

  // Closes the window with the close box, as the window manager would.
  void CloseBox();

 private:
  TempDir home_;
  std::string databasePath_;
  std::unique_ptr<TApplication> application_;
};

// Presses `key` where a person's keys go: the open popup, or the focused
// widget of the active window, activating `window` first when no window is.
void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Whether this process has PROJ's library mapped: the editor loads it only
// when a key first needs it.
bool ProjLibraryMapped();

// Gives `widget` the keyboard focus as a Tab would.
void FocusByTab(QWidget* widget);

// Replaces a box's text by typing, as a person selecting it all would; any
// script (one character of a surrogate pair at a time outside the BMP).
void TypeInto(QWidget* box, const QString& text);
