// The Script page as an editor: the script view's keys and typed characters, the clipboard
// commands, the popup menu popScript with its Goto menus, and find.
#include "platform/Text1252.h"
#include "platform/qt/FolderDialog.h"
#include "platform/qt/QtText.h"
#include "script/u_ScriptFind.h"
#include "script/u_ScriptView.h"
#include "shell/u_ClickImage.h"
#include "shell/u_Guard.h"
#include "shell/u_Main.h"
#include "shell/u_MainEdit.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

// ---- dialogs ----

bool TQtSaveDialog::Execute(const TSaveDialogOptions& Options, std::string& FileName) {
    QFileDialog dialog(FOwner, ToQString(Options.Title),
                       QString::fromStdString(DialogStartFolder(Options.InitialDir)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt wants the pattern in brackets, so "Script|*.asl" becomes "Script (*.asl)". A filter
    // without a bar goes through as it is.
    const size_t bar = Options.Filter.find('|');
    dialog.setNameFilter(bar == std::string::npos
                             ? ToQString(Options.Filter)
                             : ToQString(Options.Filter.substr(0, bar)) + " (" +
                                   ToQString(Options.Filter.substr(bar + 1)) + ")");
    dialog.setDefaultSuffix(QString::fromStdString(Options.DefaultExt));
    // The Qt option is the negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Options.ConfirmOverwrite);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    if (!Options.FileName.empty()) dialog.selectFile(QString::fromStdString(Options.FileName));
    // On cancel FileName keeps the caller's value. The emptiness test comes before front(), which
    // needs at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = dialog.selectedFiles().front().toStdString();
    return true;
}

// Value is both the text first shown and the result. It is converted to Unicode for the dialog and
// back afterwards, and stays untouched on cancel.
bool TQtInputQuery::Execute(const std::string& Caption, const std::string& Prompt, std::string& Value) {
    bool ok = false;
    const QString text = QInputDialog::getText(FOwner, ToQString(Caption), ToQString(Prompt),
                                               QLineEdit::Normal, ToQString(Value), &ok);
    if (ok) Value = FromQString(text);
    return ok;
}

// Goes through UTF-8 to Windows-1252 and accepts only a result of exactly one byte. Byte is
// written only on success. The euro sign U+20AC, for example, gives 0x80.
bool TypedCharTo1252(char32_t Ch, unsigned char& Byte) {
    const QString s = QString::fromUcs4(&Ch, 1);
    std::string out;
    if (!Utf8ToCp1252(s.toUtf8().toStdString(), out) || out.size() != 1) return false;
    // A '?' that was not typed as one stands for a character the code page lacks. A Chinese
    // character is therefore refused instead of being entered as a question mark.
    if (out[0] == '?' && Ch != U'?') return false; // no Windows-1252 form
    Byte = static_cast<unsigned char>(out[0]);
    return true;
}

namespace {

// A toolbar image: its normal picture, its pressed picture while its command runs.
class TToolImage final : public TClickImage {
public:
    // Both pictures are drawn once here, so pressing and releasing only swap pixmaps.
    TToolImage(QWidget* Parent, const QString& Hint, const QString& Glyph) : TClickImage(Parent) {
        FNormal = draw(Glyph, false);
        FPressed = draw(Glyph, true);
        setPixmap(FNormal);
        setToolTip(Hint);
        setFixedSize(FNormal.size());
    }
    // The pressed picture, painted at once (no pending events run).
    void Press() {
        setPixmap(FPressed);
        // Commands run synchronously. A mere update() would wait for the event loop, and a short
        // command would be over before the pressed picture appeared.
        repaint();
    }
    void Release() { setPixmap(FNormal); }

private:
    // Draws a bevelled face of 24 by 24 pixels, leaving the last row and column of the pixmap
    // transparent. Light edges at the top and left make it look raised; the pressed picture swaps
    // the edge colours.
    static QPixmap draw(const QString& Glyph, bool Pressed) {
        QPixmap p(25, 25);
        p.fill(Qt::transparent);
        QPainter g(&p);
        const QRect r(0, 0, 24, 24);
        g.fillRect(r, Pressed ? QColor(200, 200, 210) : QColor(236, 236, 240));
        g.setPen(Pressed ? QColor(90, 90, 100) : QColor(255, 255, 255));
        g.drawLine(0, 0, 23, 0);
        g.drawLine(0, 0, 0, 23);
        g.setPen(Pressed ? QColor(255, 255, 255) : QColor(120, 120, 130));
        // Starts at 1 because the corner pixels (23,0) and (0,23) already belong to the first pair
        // of edges.
        g.drawLine(23, 1, 23, 23);
        g.drawLine(1, 23, 23, 23);
        QFont f = g.font();
        f.setPixelSize(11);
        f.setBold(true);
        g.setFont(f);
        g.setPen(QColor(20, 40, 110));
        // The glyph moves one pixel right and down when pressed, along with the swapped bevel.
        g.drawText(r.translated(Pressed ? 1 : 0, Pressed ? 1 : 0), Qt::AlignCenter, Glyph);
        return p;
    }
    QPixmap FNormal, FPressed;
};


// Shows the pressed picture of an image while it lives, the normal one after (an error
// passing included); with Delay the normal picture returns that many ms later.
struct TPressed {
    QLabel* Image;
    int Delay;
    TPressed(QLabel* I, int D = 0) : Image(I), Delay(D) {
        ShowToolImagePressed(Image, true);
    }
    ~TPressed() {
        // A null image is accepted: the constructor's call does nothing for it, and the destructor
        // stops before using it as the timer's context.
        if (!Image) return;
        if (Delay <= 0) {
            ShowToolImagePressed(Image, false);
            return;
        }
        // The image is the timer's context, so the call is dropped if the image is destroyed
        // first. The pointer is captured by copy because this object is gone when the timer fires.
        QTimer::singleShot(Delay, Image, [image = Image] { ShowToolImagePressed(image, false); });
    }
};

// Modifiers play no part here; MemoKeyDown passes Shift and Ctrl separately. A key not listed
// becomes ekOther, and its text can still be typed.
TEditKey editKeyOf(int Key) {
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return ekEnter;
    case Qt::Key_Backspace: return ekBackspace;
    case Qt::Key_Delete: return ekDelete;
    case Qt::Key_Home: return ekHome;
    case Qt::Key_End: return ekEnd;
    case Qt::Key_Left: return ekLeft;
    case Qt::Key_Right: return ekRight;
    case Qt::Key_Up: return ekUp;
    case Qt::Key_Down: return ekDown;
    case Qt::Key_A: return ekA;
    case Qt::Key_C: return ekC;
    case Qt::Key_F: return ekF;
    case Qt::Key_V: return ekV;
    case Qt::Key_X: return ekX;
    case Qt::Key_F2: return ekF2;
    case Qt::Key_F3: return ekF3;
    case Qt::Key_F4: return ekF4;
    case Qt::Key_F5: return ekF5;
    case Qt::Key_F6: return ekF6;
    case Qt::Key_F8: return ekF8;
    case Qt::Key_F9: return ekF9;
    default: return ekOther;
    }
}

} // namespace

// The cast yields null for a null pointer and for a label that is not a TToolImage, so both are
// ignored.
void ShowToolImagePressed(QLabel* Image, bool Pressed) {
    if (auto* t = dynamic_cast<TToolImage*>(Image)) {
        if (Pressed)
            t->Press();
        else
            t->Release();
    }
}

// ---- building ----

void TfntVorkul::BuildScriptEditor() {
    // An existing horizontal layout is reused, and the images are added after whatever it already
    // holds.
    auto* bar = qobject_cast<QHBoxLayout*>(Panel1->layout());
    if (!bar) {
        bar = new QHBoxLayout(Panel1);
        bar->setContentsMargins(2, 2, 2, 2);
        bar->setSpacing(1);
        bar->setAlignment(Qt::AlignLeft);
    }
    // Creates one image, ties its click to a member function and stores it through the reference
    // to the member pointer. The order of the calls below is the order on the bar.
    auto make = [&](QLabel*& Image, const char* Hint, const char* Glyph, void (TfntVorkul::*Click)()) {
        auto* t = new TToolImage(Panel1, Hint, Glyph);
        // Click is captured by value, since the parameters of make are gone by the time the user
        // clicks.
        t->OnClick = [this, Click] { Guard([&] { (this->*Click)(); }); };
        bar->addWidget(t);
        Image = t;
    };
    make(imgSave, "Save to file ...", "S", &TfntVorkul::imgSaveClick);
    make(imgPak, "Compress to Pak ...", "P", &TfntVorkul::imgPakClick);
    make(imgCut, "Cut (Ctrl + X)", "X", &TfntVorkul::CutSelection);
    make(imgCopy, "Copy (Ctrl + C)", "C", &TfntVorkul::CopySelection);
    make(imgPaste, "Paste (Ctrl + V)", "V", &TfntVorkul::PasteClipboard);
    make(imgFind, "Find text (Ctrl + F)", "F", &TfntVorkul::FindText);
    make(imgNext, "Find next (F3)", "F3", &TfntVorkul::FindNext);

    // Only the frame of the menu is built here. popScriptPopup fills the Goto menus and the text
    // of the find entry each time the menu opens.
    popScript = new QMenu(this);
    mnuScriptEvent = popScript->addMenu("Goto Event");
    mnuScriptLabel = popScript->addMenu("Goto Label");
    mnuFindNext = popScript->addAction(QString());
    connect(mnuFindNext, &QAction::triggered, this, [this] { Guard([&] { mnuFindNextClick(); }); });
    popScript->addSeparator(); // the debugger's entries follow

    // The result leaves through a local variable because the call itself runs inside the lambda
    // given to Guard.
    Memo->OnKeyDown = [this](QKeyEvent* Event) {
        bool handled = false;
        Guard([&] { handled = MemoKeyDown(Event); });
        return handled;
    };
    Memo->OnTextInput = [this](const QString& Text) { Guard([&] { MemoTextInput(Text); }); };
    Memo->OnSelectWord = [this] { Guard([&] { SelectWord(); }); };
    // Without this policy Qt does not emit customContextMenuRequested, and the handler connected
    // below would not run.
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo, &QWidget::customContextMenuRequested, this, [this] {
        Guard([&] {
            // The entries must be rebuilt before the menu is shown, as they depend on the script
            // and on the word under the mouse.
            popScriptPopup();
            popScript->popup(QCursor::pos());
        });
    });
}

// ---- the view's state ----

void TfntVorkul::GetEditState(TEditState& E) const {
    // Takes a copy of caret and selection for the editing functions to change. The view sees the
    // result only when SetEditState writes it back.
    E.CaretRow = Memo->SelectedRow();
    E.CaretCol = Memo->FCaretCol;
    E.CaretOn = Memo->FCaretOn;
    E.SelActive = Memo->FSelActive;
    E.SelStartCol = Memo->FSelStartCol;
    E.SelStartRow = Memo->FSelStartRow;
    E.SelEndCol = Memo->FSelEndCol;
    E.SelEndRow = Memo->FSelEndRow;
    E.WordSelected = Memo->FWordSelected;
}

void TfntVorkul::SetEditState(const TEditState& E) {
    Memo->FCaretCol = E.CaretCol;
    Memo->FCaretOn = E.CaretOn;
    Memo->FSelActive = E.SelActive;
    Memo->FSelStartCol = E.SelStartCol;
    Memo->FSelStartRow = E.SelStartRow;
    Memo->FSelEndCol = E.SelEndCol;
    Memo->FSelEndRow = E.SelEndRow;
    Memo->FWordSelected = E.WordSelected;
    // The row goes last, when caret and selection are already in place, and is skipped when it is
    // unchanged.
    if (Memo->SelectedRow() != E.CaretRow) Memo->SetSelectedRow(E.CaretRow);
}

// ---- keys ----

namespace {
// Typed characters: what has a Windows-1252 byte goes in, the rest is refused. True when
// any went in.
bool typeText(TScriptObj& S, TEditState& E, const QString& Text, TKeyResult& R) {
    bool typed = false;
    // toUcs4 joins surrogate pairs, so an emoji is tested and refused as one character, not as two
    // halves.
    for (const char32_t ch : Text.toUcs4()) {
        unsigned char b = 0;
        // Codes below 32, such as the carriage return (13) in the text of Enter, are left to
        // EditKeyDown. The order matters: b holds a byte only after the conversion succeeded.
        if (ch >= 32 && TypedCharTo1252(ch, b) && EditKeyPress(S, E, b, R)) typed = true;
    }
    return typed;
}

// The view takes the edited state and shows what the edit changed.
void showEdit(TfntVorkul& W, const TEditState& E, const TKeyResult& R, int OldRow) {
    // The new state goes in before any painting, which would otherwise show the old caret and
    // selection.
    W.SetEditState(E);
    TScriptView& memo = *W.Memo;
    if (R.DebugButtons && memo.OnUpdateDebugButtons) memo.OnUpdateDebugButtons();
    // Moving from row 5 to row 6 repaints the whole view even if the result did not ask for it. A
    // change of the caret alone within a row takes the cheaper line drawing.
    if (R.Repaint || R.RowsChanged || OldRow != E.CaretRow)
        memo.Repaint();
    else if (R.CaretRepaint)
        memo.DrawMemoLine(-1);
}
} // namespace

bool TfntVorkul::MemoKeyDown(QKeyEvent* Event) {
    if (!FScript) return false;
    TScriptObj& s = *FScript;
    TEditState e;
    GetEditState(e);
    // Kept from before the edit, because showEdit compares it with the row the edit ends on.
    const int oldRow = e.CaretRow;
    const Qt::KeyboardModifiers mods = Event->modifiers();
    // The key is tried as a command first, then its text as characters, both on the same state and
    // result. Ctrl suppresses the text unless Alt is down too, since AltGr can arrive as Ctrl+Alt:
    // Ctrl+C types nothing, while AltGr+E may type a euro sign.
    TKeyResult r = EditKeyDown(s, e, editKeyOf(Event->key()), mods & Qt::ShiftModifier,
                               mods & Qt::ControlModifier);
    // Typed characters (the character event).
    const bool typed = (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier)) &&
                       typeText(s, e, Event->text(), r);
    // Nothing is written back here, so an unhandled key leaves the view's state as it was.
    if (!r.Handled && !typed) return false;
    // This has to precede the commands below, as each of them reads the state from the view again.
    showEdit(*this, e, r, oldRow);
    switch (r.Command) {
    case ecCopy: CopySelection(); break;
    case ecCut: CutSelection(); break;
    case ecPaste: PasteClipboard(); break;
    case ecFindText: FindText(); break;
    case ecFindNext: FindNext(); break;
    default: break; // the debugger's keys reach DebugKeyDown before the editor
    }
    return true;
}

// The character half of MemoKeyDown for text that comes without a key event. The view is touched
// only when at least one character was accepted.
void TfntVorkul::MemoTextInput(const QString& Text) {
    if (!FScript) return;
    TEditState e;
    GetEditState(e);
    const int oldRow = e.CaretRow;
    TKeyResult r;
    if (typeText(*FScript, e, Text, r)) showEdit(*this, e, r, oldRow);
}

// ---- clipboard ----

void TfntVorkul::CopySelection() {
    // Set before the script test, so a click is visible even with no script loaded.
    TPressed pressed(imgCopy, 200);
    if (!FScript) return;
    TEditState e;
    GetEditState(e);
    // The leading :: selects the free function; without it the name would find this method. The
    // state is not written back, unlike in CutSelection.
    QGuiApplication::clipboard()->setText(ToQString(::CopySelection(*FScript, e)));
    if (Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
    Memo->Repaint();
}

void TfntVorkul::CutSelection() {
    TPressed pressed(imgCut, 200);
    if (!FScript) return;
    TEditState e;
    GetEditState(e);
    QGuiApplication::clipboard()->setText(ToQString(::CutSelection(*FScript, e)));
    // The cut works on the copied state, so its caret and selection must return to the view before
    // the repaint.
    SetEditState(e);
    if (Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
    Memo->Repaint();
}

void TfntVorkul::PasteClipboard() {
    TPressed pressed(imgPaste, 200);
    if (!FScript) return;
    TEditState e;
    GetEditState(e);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard with no data or no text gives an empty string. Other text is converted to
    // Windows-1252, the encoding of the script.
    const std::string text = data && data->hasText() ? FromQString(data->text()) : std::string();
    PasteAtCursor(*FScript, e, text);
    SetEditState(e);
    if (Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
    Memo->Repaint();
}

// ---- menus ----

void TfntVorkul::popScriptPopup() {
    // Cleared before the script test, so that no entries of an earlier script remain when none is
    // loaded.
    mnuScriptEvent->clear();
    mnuScriptLabel->clear();
    mnuFindNext->setVisible(false);
    if (!FScript) return;
    std::vector<TGotoEntry> events, labels;
    BuildGotoMenus(*FScript, events, labels);
    auto fill = [this](QMenu* Menu, const std::vector<TGotoEntry>& List,
                       void (TfntVorkul::*Click)(QAction*)) {
        for (const TGotoEntry& g : List) {
            QAction* a = Menu->addAction(ToQString(MenuCaption(g.Name)));
            // The line number travels in the action's data, where mnuGotoEventClick reads it.
            a->setData(g.Line);
            connect(a, &QAction::triggered, this, [this, a, Click] { Guard([&] { (this->*Click)(a); }); });
        }
    };
    fill(mnuScriptEvent, events, &TfntVorkul::mnuGotoEventClick);
    fill(mnuScriptLabel, labels, &TfntVorkul::mnuGotoLabelClick);
    std::string word = GetWordAtCursor(*FScript, Memo->FMouseRow, Memo->FCaretCol);
    // Trims spaces only. For " foo " a is 1 and b is 3, so substr(1, 3) gives "foo"; a word of
    // nothing but spaces becomes empty and the entry stays hidden.
    const size_t a = word.find_first_not_of(' '), b = word.find_last_not_of(' ');
    word = a == std::string::npos ? std::string() : word.substr(a, b - a + 1);
    if (word.empty()) return;
    mnuFindNext->setText("Find Next " + ToQString(MenuCaption(word)) + " (F3)");
    // The raw bytes are stored beside the caption, because the search needs the word itself and
    // not the text prepared for a menu.
    mnuFindNext->setData(QByteArray(word.data(), qsizetype(word.size())));
    mnuFindNext->setVisible(true);
}

void TfntVorkul::mnuGotoEventClick(QAction* Sender) {
    if (!FScript || !Sender) return;
    // The stored script line is turned into a row of the view; a negative row means there is
    // nowhere to go.
    const int row = GotoRow(*FScript, Sender->data().toInt());
    if (row < 0) return;
    Memo->SetSelectedRow(row);
    if (Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
    Memo->Repaint();
}

// Label entries carry their line in the same way as event entries, so one handler serves both.
void TfntVorkul::mnuGotoLabelClick(QAction* Sender) {
    mnuGotoEventClick(Sender);
}

void TfntVorkul::mnuFindNextClick() {
    if (!FScript) return;
    // FindNext starts from the selected row, so the clicked row is selected first. The range test
    // skips a mouse position that is on no row.
    if (Memo->FMouseRow >= 0 && Memo->FMouseRow < Memo->RowCount()) Memo->SetSelectedRow(Memo->FMouseRow);
    if (Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
    const QByteArray word = mnuFindNext->data().toByteArray();
    FFindText.assign(word.constData(), size_t(word.size()));
    FindNext();
    Memo->Repaint();
}

// ---- find ----

void TfntVorkul::FindText() {
    // With no delay the image stays pressed while the dialog is open and during the search that
    // follows.
    TPressed pressed(imgFind);
    if (!FScript) return;
    Memo->FMouseRow = Memo->SelectedRow();
    // The word at the caret becomes the proposed search text, taken from the row just stored in
    // FMouseRow.
    FFindText = GetWordAtCursor(*FScript, Memo->FMouseRow, Memo->FCaretCol);
    TQtInputQuery qtQuery(this);
    IInputQuery& query = FOptions.InputQuery ? *FOptions.InputQuery : qtQuery;
    // Cancelling empties the text, so a later F3 searches for nothing until a new text is given.
    if (query.Execute("Find text", "Text to find :", FFindText))
        FindNext();
    else
        FFindText.clear();
}

void TfntVorkul::FindNext() {
    TPressed pressed(imgNext);
    if (!FScript) return;
    if (!FFindText.empty()) {
        TEditState e;
        GetEditState(e);
        const int oldRow = e.CaretRow;
        // When nothing is found the changed copy is dropped, and caret and selection stay where
        // they were.
        if (::FindNext(*FScript, e, FFindText)) {
            SetEditState(e);
            if (e.CaretRow != oldRow && Memo->OnUpdateDebugButtons) Memo->OnUpdateDebugButtons();
            Memo->Repaint();
        }
    }
    // The caret is switched on and drawn whether or not a search took place.
    Memo->FCaretOn = true;
    Memo->DrawMemoLine(-1);
}

void TfntVorkul::SelectWord() {
    if (!FScript) return;
    TEditState e;
    GetEditState(e);
    ::SelectWord(*FScript, e);
    SetEditState(e);
    Memo->Repaint();
}
