// The tree's popup menu (Delete user file, Extract All data) and drag and drop.
#include "FilesFixture.h"

#include "archive/PKCmp.h"
#include "archive/u_PakRead.h"
#include "archive/u_Stream.h"
#include "platform/Files.h"
#include "platform/qt/TempFolder.h"
#include "shell/u_MainTree.h"
#include "tests/support/FtlFixture.h"
#include "tests/support/PakFixture.h"

#include <QAction>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Reads in binary so that line ends stay as written. A file that can't be opened gives an empty
// string rather than an error, so tests that need the file to exist check that separately.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The expected content of a node's file, taken through the loaders: Raw gives the bytes as the
// archive stores them, otherwise they come unpacked.
std::string bytesOf(TTreeNode* n, bool Raw) {
    TMemoryStream s;
    if (Raw)
        LoadNodeDataRaw(s, n);
    else
        LoadNodeData(s, n);
    return std::string(reinterpret_cast<const char*>(s.Memory()), s.Size());
}

// Answers the folder question without showing anything. An empty Chosen stands for a cancelled
// dialog, which is the state a test starts with.
class TChosenFolder : public IFolderDialog {
public:
    bool Execute(const std::string& Caption, std::string& Folder) override {
        Captions.push_back(Caption);
        // Folder carries the starting folder in and the choice out, so the incoming value is kept
        // before the choice overwrites it.
        Initial = Folder;
        if (Chosen.empty()) return false;
        Folder = Chosen;
        return true;
    }
    std::string Chosen, Initial;
    std::vector<std::string> Captions;
};

// Appends the files depth first, each node before its children, so out ends up in tree order. The
// extraction test relies on that order to tell which of two names equal but for case comes later.
void walkFiles(const TNodeList& list, std::vector<TTreeNode*>& out) {
    for (TTreeNode* n : list) {
        if (!n->IsFolder()) out.push_back(n);
        walkFiles(n->Children, out);
    }
}

const char* const LevelEntry = "GRAPH\\levels\\level9\\level9.llf";
const char* const TextEntry = "GRAPH\\levels\\level9\\notes.txt";
// 3010 bytes, nearly all one repeated letter, so the imploded form can't equal the plain one and a
// test can tell which of the two was written.
const std::string LevelBytes = std::string(3000, 'L') + "level data";

// An archive with an imploded ".LLF" entry and an imploded text beside it.
void addLevelArchive(const TSampleGame& g) {
    const auto packed =
        PKCmp::ImplodeBytes(reinterpret_cast<const uint8_t*>(LevelBytes.data()), LevelBytes.size());
    const std::string imploded(packed.begin(), packed.end());
    const int32_t usize = int32_t(LevelBytes.size());
    // Both entries hold the same packed bytes and the same unpacked size, 3010. A difference
    // between the two extracted files can then come only from their names.
    std::ofstream(g.Folder / "level.pak", std::ios::binary)
        << BuildPak({{LevelEntry, imploded, 1, usize}, {TextEntry, imploded, 1, usize}}, g.Key);
}

class ExtractTest : public WindowTest {
protected:
    // The options keep plain pointers to the two members below, which live as long as the fixture.
    // They are set before a test calls Start.
    void SetUp() override {
        WindowTest::SetUp();
        Options.FolderDialog = &Dialog;
        Options.Trash = &Trash;
    }
    // Adds a node chain under Parent (folders, then a file that reads the bytes of Like).
    TTreeNode* AddChain(TTreeNode* Parent, const std::vector<std::string>& Names,
                        const TTreeNode* Like) {
        // Held until the return, so the folders and the file are added within one update.
        TTreeUpdate update(Window->ArxTree());
        // All names but the last become folders, each the parent of the next. With a single name
        // the loop does nothing and the file goes straight under Parent; a null Parent means the
        // top level. Names must hold at least one entry.
        for (size_t i = 0; i + 1 < Names.size(); ++i)
            Parent = Window->ArxTree().Add(Parent, Names[i]);
        // The file gets its own copy of Like's data, so it reads the same entry under another
        // name, and a test may change the copy without touching Like. Like must be a node that has
        // data.
        return Window->ArxTree().Add(Parent, Names.back(), std::make_unique<TArxNode>(*Like->Data));
    }
    TChosenFolder Dialog;
    TRecordingTrash Trash;
};
} // namespace

// The expected files are worked out from the tree itself, not from a fixed list: every file node
// is either refused by its path or must be found on disk with the bytes its loader gives.
TEST_F(ExtractTest, ExtractAllWritesEveryEntryAndListsTheHostileOnes) {
    addLevelArchive(Game);
    TTestWindow& w = Start();
    const fs::path out = Dir.Path() / "out";
    fs::create_directories(out / "SFX");
    std::ofstream(out / "SFX" / "tone_a4.wav") << "old content, overwritten";
    Dialog.Chosen = out.string();

    TTreeNode* like = Node(SampleEntry::Tone);
    struct THostile {
        std::vector<std::string> Chain; // folders then the file, from the top level
        std::string Shown;              // as the error line names it, after the folder
        fs::path Outside;               // where writing it would have gone
    };
    // The climb out of the folder takes three forms: a folder node named "..", a backslash inside
    // one name, and a path whose first ".." only cancels "x" while the second leaves the folder.
    // The fourth stays inside the folder and is refused for the colon in its name.
    const std::vector<THostile> hostile = {
        {{"..", "evil1.txt"}, "../evil1.txt", Dir.Path() / "evil1.txt"},
        {{"..\\evil2.txt"}, "../evil2.txt", Dir.Path() / "evil2.txt"},
        {{"x", "..", "..", "evil3.txt"}, "x/../../evil3.txt", Dir.Path() / "evil3.txt"},
        {{"a:b", "evil4.txt"}, "a:b/evil4.txt", out / "a:b" / "evil4.txt"},
    };
    // They all carry the readable bytes of the tone, so a refusal can only come from the path, not
    // from a failed read.
    for (const THostile& h : hostile) AddChain(nullptr, h.Chain, like);

    w.mnuExtractAllClick();

    EXPECT_EQ(Dialog.Captions, std::vector<std::string>{"Extract where ?"});
    EXPECT_EQ(Dialog.Initial, ArxDir);
    std::vector<TTreeNode*> files;
    walkFiles(w.ArxTree().Roots(), files);
    // Names equal but for case land in one file, as on the game's own system: the later
    // entry in tree order wins.
    std::map<std::string, TTreeNode*> last;
    size_t refused = 0;
    for (TTreeNode* n : files) {
        const std::string path = GetNodePath(n);
        if (GuardedPath(out.string(), path))
            last[UpperCase(path)] = n;
        else
            ++refused;
    }
    // The loop above sorts the files with GuardedPath, so this count checks that split: exactly
    // the four added paths are refused, and no ordinary entry is.
    EXPECT_EQ(refused, hostile.size());
    for (const auto& [key, n] : last) {
        // Entries whose names differ only in case share one file, and its spelling on disk may be
        // that of either, so the file is looked up without regard to case.
        const auto file = ResolveCaseless(out.string(), GetNodePath(n));
        ASSERT_TRUE(file) << key;
        const bool raw = DispatchExtension(n->Text) == "LLF";
        EXPECT_EQ(readFile(*file), bytesOf(n, raw)) << key;
    }
    // The level stays imploded as stored; the text beside it is unpacked.
    EXPECT_NE(readFile(out / "GRAPH/levels/level9/level9.llf"), LevelBytes);
    EXPECT_EQ(readFile(out / "GRAPH/levels/level9/notes.txt"), LevelBytes);

    std::string expected;
    for (const THostile& h : hostile) {
        EXPECT_FALSE(fs::exists(h.Outside)) << h.Shown;
        expected += "Bug with this file : " + out.string() + "/" + h.Shown + "\r\n";
    }
    // The refused files are gathered into a single message, one line each, instead of a box per
    // file.
    ASSERT_EQ(Box.Messages.size(), 1u);
    // The lines come in tree order, which sorts the hostile names among the others.
    std::vector<std::string> lines, want;
    // lines takes the shown message and want the expected one. getline cuts at the line feed and
    // leaves the carriage return on both sides, so the sorted lists still compare equal.
    for (auto* v : {&lines, &want}) {
        std::istringstream in(v == &lines ? Box.Messages[0] : expected);
        for (std::string l; std::getline(in, l);) v->push_back(l);
        std::sort(v->begin(), v->end());
    }
    EXPECT_EQ(lines, want);
}

TEST_F(ExtractTest, CancelledFolderDialogWritesNothing) {
    TTestWindow& w = Start();
    w.mnuExtractAllClick(); // Chosen empty: cancelled
    EXPECT_EQ(Dialog.Captions.size(), 1u);
    EXPECT_TRUE(Box.Messages.empty());
}

TEST_F(ExtractTest, DeleteUserFileShowsOnlyForAFileWithALooseCopy) {
    TTestWindow& w = Start();
    const struct {
        const char* Path; // none: nothing selected
        bool Visible;
    } cases[] = {
        {nullptr, false},
        {"GRAPH\\interface", false},
        {SampleEntry::Tone, false},
        {SampleEntry::Overridden, true},
        {SampleEntry::LooseOnly, true},
    };
    // The click handler is called even where the menu item is hidden, so the handler must itself
    // refuse a folder, an archive-only file and an empty selection.
    for (const auto& c : cases) {
        w.SelectNode(c.Path ? Node(c.Path) : nullptr);
        w.popoTVPopup();
        EXPECT_EQ(w.mnuDeleteUserFile->isVisible(), c.Visible) << (c.Path ? c.Path : "none");
        w.mnuDeleteUserFileClick();
        // This rules out trashing in the hidden cases only; in the visible ones either outcome
        // passes. The list is cleared after each case so that one can't affect the next.
        EXPECT_TRUE(Trash.Trashed.empty() || c.Visible);
        Trash.Trashed.clear();
    }
}

TEST_F(ExtractTest, DeleteUserFileAsksThenTrashesTheLooseCopyAndShowsTheArchiveCopy) {
    const char* const lone = "Save\\lone.bmp"; // a picture that no archive holds
    // Written before Start, so that the file is already on disk when the window opens.
    std::ofstream(Game.Folder / "Save" / "lone.bmp", std::ios::binary)
        << BuildBmp24(2, 2, [](int, int) { return 0x808080u; });
    TTestWindow& w = Start();
    TTreeNode* n = Node(SampleEntry::Overridden);
    const auto loose = ResolveCaseless(ArxDir, SampleEntry::Overridden);
    ASSERT_TRUE(loose);
    const std::string question = "Move " + loose->string() + " to the trash?";
    w.SelectNode(n);
    ASSERT_EQ(w.tvDirGetImageIndex(n), tiPakEntryOverridden);
    // Answered no: the file stays and nothing is shown again.
    Box.Answer = false;
    // Cleared after the selection, which makes calls of its own, so that what is recorded from
    // here on comes from the click.
    w.Calls.clear();
    w.mnuDeleteUserFileClick();
    EXPECT_EQ(Box.Questions, std::vector<std::string>{question});
    EXPECT_TRUE(Trash.Trashed.empty());
    EXPECT_TRUE(fs::exists(*loose));
    EXPECT_TRUE(w.Calls.empty());
    // Answered yes.
    Box.Answer = true;
    Box.Questions.clear();
    w.mnuDeleteUserFileClick();
    EXPECT_EQ(Box.Questions, std::vector<std::string>{question});
    EXPECT_EQ(Trash.Trashed, std::vector<std::string>{loose->string()});
    EXPECT_EQ(w.tvDirGetImageIndex(n), tiPakEntry);
    EXPECT_FALSE(w.Calls.empty()); // the dispatch ran again
    EXPECT_TRUE(Box.Messages.empty());

    // A file only on disk leaves nothing to show: its node goes from the tree and its folder
    // is selected; nothing fails, and a double-click there opens nothing.
    TTreeNode* only = Node(lone);
    // The parent and both counts are taken while the node exists. The deletion removes it from the
    // tree, so "only" must not be used after the click.
    TTreeNode* save = only->Parent;
    const int rows = w.TreeModel->rowCount(w.TreeModel->IndexOf(save));
    const size_t count = w.ArxTree().Count();
    w.SelectNode(only);
    ASSERT_EQ(w.ActivePage(), pgImage);
    Box.Questions.clear();
    w.mnuDeleteUserFileClick();
    ASSERT_EQ(Box.Questions.size(), 1u);
    // Two, because the list still holds the overridden file trashed earlier in this test.
    EXPECT_EQ(Trash.Trashed.size(), 2u);
    EXPECT_EQ(FindNodeExact(w.ArxTree(), lone), nullptr);
    EXPECT_EQ(FindNode(w.ArxTree(), lone), nullptr) << "the index forgets it too";
    EXPECT_EQ(w.ArxTree().Count(), count - 1);
    EXPECT_EQ(w.TreeModel->rowCount(w.TreeModel->IndexOf(save)), rows - 1);
    EXPECT_EQ(w.SelectedNode(), save);
    EXPECT_EQ(VisibleTabs(), std::vector<int>{pgInfo});
    ASSERT_TRUE(WaitForRepaint(*w.tvDir->viewport()));
    KeepScreen("user-file-gone");
    w.tvDirDblClick();
    EXPECT_TRUE(Opener.Opened.empty());
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();
    // The tree still answers for the rest of the folder, by keys too.
    ASSERT_NE(Node(SampleEntry::LooseOnly), nullptr);
    // The folder must be expanded for the Down key to enter it; from a collapsed one the key would
    // go to the next row at the same level.
    ASSERT_TRUE(w.tvDir->isExpanded(w.TreeModel->IndexOf(save)));
    w.tvDir->setFocus();
    QTest::keyClick(w.tvDir, Qt::Key_Down);
    EXPECT_EQ(w.SelectedNode(), save->FirstChild());
    EXPECT_TRUE(Box.Messages.empty()) << Box.Messages.front();
}

TEST_F(ExtractTest, DeleteUserFileThatCannotGoToTheTrashStaysAndTheUserIsTold) {
    TTestWindow& w = Start();
    TTreeNode* n = Node(SampleEntry::Overridden);
    const auto loose = ResolveCaseless(ArxDir, SampleEntry::Overridden);
    ASSERT_TRUE(loose);
    w.SelectNode(n);
    // With a reason set the trash refuses, but it still records the path it was asked to take.
    // That is why Trashed holds the file below although it stays on disk.
    Trash.Why = "The trash folder cannot be made.";
    w.Calls.clear();
    w.mnuDeleteUserFileClick();
    EXPECT_EQ(Trash.Trashed, std::vector<std::string>{loose->string()});
    EXPECT_TRUE(fs::exists(*loose));
    EXPECT_EQ(Box.Messages, std::vector<std::string>{"Unable to move " + loose->string() +
                                                     " to the trash.\r\n" + Trash.Why});
    EXPECT_EQ(w.tvDirGetImageIndex(n), tiPakEntryOverridden); // the icon follows the disk
    EXPECT_FALSE(w.Calls.empty());                            // the dispatch ran again
}

namespace {
// Delivers the event directly and returns once it has been handled, so a drag started by a move
// has run to its end by then. p is in the widget's own coordinates; buttons are those held down
// during the event.
void sendMouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

TEST_F(ExtractTest, DragStartsAtTenPixelsForFilesOnly) {
    TTestWindow& w = Start();
    // Takes the place of the system's drag, which would wait for a real mouse.
    w.OnDrag = [](QDrag*) { return Qt::IgnoreAction; };
    QWidget* vp = w.tvDir->viewport();
    // The first four cases lie on either side of the limit: 9 pixels right or up start nothing, 10
    // right does, and so does (-3, 10). The last two move 20 pixels, so only the held button and
    // the folder keep them from starting.
    const struct {
        const char* Path;
        QPoint Move;
        Qt::MouseButtons Buttons;
        bool Starts;
    } cases[] = {
        {SampleEntry::Tone, {9, 0}, Qt::LeftButton, false},
        {SampleEntry::Tone, {0, -9}, Qt::LeftButton, false},
        {SampleEntry::Tone, {10, 0}, Qt::LeftButton, true},
        {SampleEntry::Tone, {-3, 10}, Qt::LeftButton, true},
        {SampleEntry::Tone, {20, 20}, Qt::RightButton, false},
        {"SFX\\AMBIANCE", {20, 0}, Qt::LeftButton, false},
    };
    for (const auto& c : cases) {
        TTreeNode* n = Node(c.Path);
        w.SelectNode(n);
        const QPoint p = w.tvDir->visualRect(w.TreeModel->IndexOf(n)).center();
        sendMouse(vp, QEvent::MouseButtonPress, p, c.Buttons);
        const int before = w.Drags;
        sendMouse(vp, QEvent::MouseMove, p + c.Move, c.Buttons);
        sendMouse(vp, QEvent::MouseButtonRelease, p + c.Move, Qt::NoButton);
        EXPECT_EQ(w.Drags - before, c.Starts ? 1 : 0) << c.Path << " " << c.Move.x();
        // The right-button case follows one that did start, so the node of an earlier drag must
        // not linger.
        EXPECT_EQ(w.DragNode(), c.Starts ? n : nullptr);
        EXPECT_FALSE(w.Dragging());
    }
}

// Each round plays another drop target. Afterwards the temporary file must be gone whether the
// target moved it, copied it or cancelled, but a different file that has since taken its path must
// stay.
TEST_F(ExtractTest, DraggedFileIsOfferedAndOnlyTheDragsOwnFileIsRemoved) {
    TTestWindow& w = Start();
    TTreeNode* n = Node(SampleEntry::Tone);
    const std::string entry = bytesOf(n, false);
    const fs::path taken = Dir.Path() / "taken.wav";
    enum TTarget { Moves, Copies, Cancels, MovesAndANewFileAppears };
    for (TTarget target : {Moves, Copies, Cancels, MovesAndANewFileAppears}) {
        std::error_code ec;
        // The round before may have left this file. Without the removal copy_file would fail in
        // the Copies round after Moves, and the Cancels round would find the copy made by Copies.
        fs::remove(taken, ec);
        std::string offered;
        // Runs inside the mouse move sent below, so offered is filled in by the time that call
        // returns.
        w.OnDrag = [&](QDrag* d) {
            EXPECT_TRUE(w.Dragging());
            const QList<QUrl> urls = d->mimeData()->urls();
            EXPECT_EQ(urls.size(), 1);
            offered = urls.value(0).toLocalFile().toStdString();
            EXPECT_EQ(readFile(offered), entry);
            if (target == Moves || target == MovesAndANewFileAppears) fs::rename(offered, taken);
            if (target == MovesAndANewFileAppears) std::ofstream(offered) << "someone else's";
            if (target == Copies) fs::copy_file(offered, taken);
            // Copies reports a move too, although the offered file is still there; the window then
            // has to remove it itself.
            return target == Cancels ? Qt::IgnoreAction : Qt::MoveAction;
        };
        w.SelectNode(n);
        const QPoint p = w.tvDir->visualRect(w.TreeModel->IndexOf(n)).center();
        sendMouse(w.tvDir->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
        sendMouse(w.tvDir->viewport(), QEvent::MouseMove, p + QPoint(12, 0), Qt::LeftButton);
        EXPECT_EQ(offered, RunTempFolder() + "tone_a4.wav");
        EXPECT_EQ(w.DragFile(), offered);
        EXPECT_EQ(fs::exists(taken), target != Cancels) << target;
        EXPECT_EQ(fs::exists(offered), target == MovesAndANewFileAppears) << target;
        if (target == MovesAndANewFileAppears) {
            EXPECT_EQ(readFile(offered), "someone else's");
            // The foreign file is the test's own, so the test clears it away.
            fs::remove(offered);
        }
    }
}

TEST_F(ExtractTest, FilesDroppedOnAFolderAreRecognisedNotImported) {
    TTestWindow& w = Start();
    TTreeNode* topFile = AddChain(nullptr, {"top.wav"}, Node(SampleEntry::Tone));
    const std::string dropped = (Dir.Path() / "outside.txt").string();
    std::ofstream(dropped) << "x";
    QWidget* vp = w.tvDir->viewport();
    // Scrolling comes first: it opens the parent folders and brings the row into view, so that the
    // rectangle read afterwards gives a point inside the viewport.
    const auto pointOf = [&](TTreeNode* n) {
        const QModelIndex i = w.TreeModel->IndexOf(n);
        w.tvDir->scrollTo(i);
        return w.tvDir->visualRect(i).center();
    };
    const struct {
        const char* Path; // none: the top-level file; "" empty space below the rows
        bool MoveAccepted, DropAccepted;
    } cases[] = {
        {"SFX\\AMBIANCE", true, true},
        {SampleEntry::Tone, true, true},
        {nullptr, true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        Box.Messages.clear();
        // Collapsing leaves few rows, so the bottom of the viewport is empty space. This case
        // stands last because the others need no collapsed tree.
        if (c.Path && !*c.Path) w.tvDir->collapseAll();
        // The null path is tested first, since a string can't be built from it.
        const QPoint p = !c.Path                       ? pointOf(topFile)
                         : std::string(c.Path).empty() ? QPoint(5, vp->height() - 2)
                                                       : pointOf(Node(c.Path));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
        // Qt delivers drag events through the window, as the system's drag does.
        QWindow* win = w.windowHandle();
        // The enter and move events go to the window and need window coordinates; the drop further
        // down is sent straight to the viewport and uses p as it is.
        const QPointF wp = vp->mapTo(&w, p);
        QDragEnterEvent enter(wp.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(win, &enter);
        QDragMoveEvent move(wp.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(win, &move);
        EXPECT_EQ(move.isAccepted(), c.MoveAccepted) << (c.Path ? c.Path : "top");
        if (c.MoveAccepted) {
            // The source offers both copy and move; choosing copy tells it to keep its file.
            EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        }
        QDropEvent drop(p, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &drop);
        QCoreApplication::processEvents();
        // Over the top-level file the move is accepted but the drop is not, as that file has no
        // folder to receive anything.
        EXPECT_EQ(drop.isAccepted(), c.DropAccepted) << (c.Path ? c.Path : "top");
        EXPECT_EQ(Box.Messages, c.DropAccepted ? std::vector<std::string>{"Not implemented yet"}
                                               : std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::exists(dropped));
}

// Both requests are made from inside the work and must stay pending until it returns. The
// selection is then shown first, and the window closes after it.
TEST_F(ExtractTest, SelectionAndCloseWaitForTheWorkToReturn) {
    TTestWindow& w = Start();
    TTreeNode* tone = Node(SampleEntry::Tone);
    w.Calls.clear();
    bool second = true;
    EXPECT_TRUE(w.RunWork([&] {
        w.SelectNode(tone);
        w.close();
        // Gives queued events their chance to run, so the checks below prove that the requests are
        // held back and not merely waiting for the event loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.Calls.empty()); // not shown yet
        EXPECT_TRUE(w.isVisible());
        // Work can't be nested: the inner call returns false. second starts as true so that only
        // this result can make the later check pass.
        second = w.RunWork([] {});
    }));
    EXPECT_FALSE(second);
    EXPECT_FALSE(w.Calls.empty());
    EXPECT_EQ(w.ActivePage(), pgSound);
    // The close arrives through the event loop after RunWork has returned, so it has to be waited
    // for.
    EXPECT_TRUE(WaitFor([&] { return !w.isVisible(); }));
}

TEST_F(ExtractTest, AnEntryThatCannotBeReadStartsNoDragAndLeavesNoFile) {
    TTestWindow& w = Start();
    TTreeNode* broken = AddChain(Node("SFX"), {"broken.wav"}, Node(SampleEntry::Tone));
    // Only this node's copy of the data points to the absent archive; the tone it was copied from
    // still reads.
    broken->Data->FPakFile = ArxDir + "missing.pak";
    w.OnDrag = [](QDrag*) { return Qt::MoveAction; };
    w.SelectNode(broken);
    // Selecting the broken entry may already have reported an error, so the single message counted
    // below is the one from the drag.
    Box.Messages.clear();
    const QPoint p = w.tvDir->visualRect(w.TreeModel->IndexOf(broken)).center();
    sendMouse(w.tvDir->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton);
    // 15 pixels is past the drag limit, so the failed read is the only thing left to stop the
    // drag.
    sendMouse(w.tvDir->viewport(), QEvent::MouseMove, p + QPoint(0, 15), Qt::LeftButton);
    EXPECT_EQ(w.Drags, 0);
    EXPECT_EQ(Box.Messages.size(), 1u);
    EXPECT_FALSE(fs::exists(RunTempFolder() + "broken.wav"));
}
