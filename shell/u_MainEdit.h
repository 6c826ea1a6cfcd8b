#pragma once
// The dialogs of the script editor and of saving scripts, behind interfaces that tests
// replace (the Qt dialogs otherwise).
#include <string>

class QLabel;
class QWidget;

struct TSaveDialogOptions {
    std::string Title;
    std::string Filter;     // "Name|*.ext"
    std::string DefaultExt; // without the dot
    std::string InitialDir; // native path (the home folder when it is not there)
    std::string FileName;   // proposed name, a disk name (UTF-8) as InitialDir
    bool ConfirmOverwrite = true;
};

class ISaveDialog {
public:
    virtual ~ISaveDialog() = default;
    // False when cancelled; FileName receives the chosen file (native path).
    virtual bool Execute(const TSaveDialogOptions& Options, std::string& FileName) = 0;
};

class IInputQuery {
public:
    virtual ~IInputQuery() = default;
    // Edits Value (Windows-1252); false when cancelled.
    virtual bool Execute(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
};

class TQtSaveDialog : public ISaveDialog {
public:
    explicit TQtSaveDialog(QWidget* Owner) : FOwner(Owner) {}
    bool Execute(const TSaveDialogOptions& Options, std::string& FileName) override;

private:
    QWidget* FOwner;
};

class TQtInputQuery : public IInputQuery {
public:
    explicit TQtInputQuery(QWidget* Owner) : FOwner(Owner) {}
    bool Execute(const std::string& Caption, const std::string& Prompt, std::string& Value) override;

private:
    QWidget* FOwner;
};

// A typed character as its Windows-1252 byte; false when it has none.
bool TypedCharTo1252(char32_t Ch, unsigned char& Byte);

// Shows a toolbar image of the Script page pressed (painted at once) or normal.
void ShowToolImagePressed(QLabel* Image, bool Pressed);
