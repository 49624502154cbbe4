/*
 * Builds the rows of the keyboard and mouse help from the program's own tables: the two
 * accelerator tables, the platform's close keys, the view keys, the tracking keys, the wheel and
 * mouse bindings, the tool commands and the study browser's inputs, in that order. Rows for one
 * place with the same effect are joined into one row listing all their keys, and runs of digit
 * keys are shortened. KeyboardMouseMarkdown then writes the rows as a three-column Markdown table.
 */
#include "app/KeyboardMouseHelp.h"

#include <QKeySequence>
#include <QStringList>

#include <map>
#include <iterator>

#include "app/browser/CDicomDirTreeCtrl.h"
#include "commands/CCommandRouter.h"
#include "display/CWheelModel.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/ViewKeys.h"

namespace {

// What the keys of commands do where the menu text does not say it (commands with no
// menu item, and keys bound so that they do nothing).
struct CCommandHelp {
    CommandId id;
    const char* does;
};
// The first entry whose id matches is used; commands not listed fall back to their menu text.
constexpr CCommandHelp kCommandHelp[] = {
    {CommandId::FileNew, "a new, empty series window"},
    {CommandId::FileOpen, "open an image file with its series (File > Open)"},
    {CommandId::FileOpenSource, "open a disc or a folder in the study browser (File > Open Disc or Folder)"},
    {CommandId::ViewFullScreen, "fill the screen with Pixra, and back (View > Full Screen)"},
    {CommandId::NextSeries, "the next series of the same study in this window (Image > Next Series)"},
    {CommandId::PreviousSeries,
     "the previous series of the same study in this window (Image > Previous Series)"},
    {CommandId::DeleteMeasure, "delete the selected measurement or statistic region"},
    {CommandId::EditCopy, "in an image: copy the cell as a picture, as File > Save As draws it"},
    {CommandId::FileSave, "nothing (kept so that the key does nothing)"},
    {CommandId::EditUndo, "nothing (kept so that the key does nothing)"},
    {CommandId::EditCut, "nothing (kept so that the key does nothing)"},
    {CommandId::EditPaste, "nothing (kept so that the key does nothing)"},
    {CommandId::NextPane, "nothing (kept so that the key does nothing)"},
    {CommandId::PrevPane, "nothing (kept so that the key does nothing)"},
};

// The menu text without its mnemonic, its key and a trailing ellipsis.
QString MenuText(CommandId id) {
    // For example "E&xport...\tCtrl+E" keeps "E&xport..." before the tab, loses the ampersand and
    // the ellipsis, and answers "Export".
    QString text = QString::fromLatin1(CCommandRouter::DefaultText(id)).section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

QString CommandHelp(CommandId id) {
    for (const CCommandHelp& help : kCommandHelp)
        if (help.id == id)
            return QString::fromLatin1(help.does);
    return MenuText(id);
}

// Adds a row, or joins the input to the previous row when that one does the same.
void AddJoined(std::vector<CHelpRow>& rows, const QString& where, const QString& input, const QString& does) {
    // Only the last row is compared, so equal rows with another row between them stay apart; keys
    // already listed are not added twice.
    if (!rows.empty() && rows.back().where == where && rows.back().does == does) {
        const QStringList have = rows.back().input.split(QStringLiteral(", "));
        for (const QString& key : input.split(QStringLiteral(", ")))
            if (!have.contains(key))
                rows.back().input += QStringLiteral(", ") + key;
        return;
    }
    rows.push_back({where, input, does});
}

// The keys of one accelerator table, one row per command in the order of its first key.
void AddAccelerators(std::vector<CHelpRow>& rows, const QString& where, int tableId) {
    std::vector<CommandId> order;
    std::map<CommandId, QStringList> keys;
    // `order` keeps each command's first appearance while the map collects all its keys, so a
    // command bound to several keys becomes one row.
    for (const CAccelerator& accelerator : CCommandRouter::AcceleratorTable(tableId)) {
        if (!keys.contains(accelerator.id))
            order.push_back(accelerator.id);
        keys[accelerator.id].push_back(KeyText(accelerator.key));
    }
    for (CommandId id : order)
        AddJoined(rows, where, keys[id].join(QStringLiteral(", ")), CommandHelp(id));
}

// "1, 2, 3, ..., 9" reads as "1 ... 9".
QString CompactDigits(const QString& input) {
    const QStringList keys = input.split(QStringLiteral(", "));
    // It needs at least three keys, each a single digit one above the key before: "1, 2, 3" gives
    // "1 ... 3", while "1, 3, 4" and "Ctrl+1, Ctrl+2, Ctrl+3" stay as they are.
    if (keys.size() < 3)
        return input;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].size() != 1 || !keys[i][0].isDigit() || keys[i][0].unicode() != keys[0][0].unicode() + i)
            return input;
    return keys.front() + QStringLiteral(" ... ") + keys.back();
}

} // namespace

QString KeyText(QKeyCombination key) {
    QString text;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    // Only Ctrl, Alt and Shift are written, always in that order; other modifiers are not shown.
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    static const std::map<QString, QString> kCommonNames = {
        {QStringLiteral("PgDown"), QStringLiteral("Page Down")},
        {QStringLiteral("PgUp"), QStringLiteral("Page Up")},
        {QStringLiteral("Del"), QStringLiteral("Delete")},
        {QStringLiteral("Ins"), QStringLiteral("Insert")},
        {QStringLiteral("Esc"), QStringLiteral("Escape")},
        {QStringLiteral("Return"), QStringLiteral("Enter")},
    };
    // The key is named without its modifiers, then short names are spelt out: Shift with PgDown
    // reads "Shift+Page Down".
    const QString name = QKeySequence(QKeyCombination(key.key())).toString(QKeySequence::PortableText);
    const auto common = kCommonNames.find(name);
    return text + (common == kCommonNames.end() ? name : common->second);
}

std::vector<CHelpRow> KeyboardMouseRows() {
    std::vector<CHelpRow> rows;
    // The accelerator rows come first, so the close keys below may join a series-window row that
    // closes.
    AddAccelerators(rows, QStringLiteral("Everywhere"), 128);
    AddAccelerators(rows, QStringLiteral("Series window"), 130);
    // The close item of the series window's own (system) menu takes the platform's keys.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        AddJoined(rows, QStringLiteral("Series window"), KeyText(key[0]),
                  QStringLiteral("close the series window"));

    const QString image = QStringLiteral("Image");
    for (const CViewKey& binding : ViewKeys())
        if (binding.listed)
            AddJoined(rows, image, KeyText(binding.key), QString::fromLatin1(binding.does));
    // Digit runs are shortened only after every image key has been joined, since joining builds
    // the lists.
    for (CHelpRow& row : rows)
        if (row.where == image)
            row.input = CompactDigits(row.input);

    const QString drawing = QStringLiteral("While drawing");
    for (const CTrackingKey& binding : TrackingKeys())
        AddJoined(rows, drawing, KeyText(QKeyCombination(binding.key)), QString::fromLatin1(binding.does));

    const QString mouse = QStringLiteral("Mouse in an image");
    // The plain wheel first: the table is in order of precedence.
    for (auto binding = std::rbegin(kWheelBindings); binding != std::rend(kWheelBindings); ++binding)
        rows.push_back({mouse, QString::fromLatin1(binding->mouse), QString::fromLatin1(binding->does)});
    for (const CViewMouseAction& action : ViewMouseActions())
        rows.push_back({mouse, QString::fromLatin1(action.mouse), QString::fromLatin1(action.does)});
    // The tools, as the command table has them.
    for (CommandId id : kAllCommandIds) {
        MouseMode mode{};
        // Only commands that select a mouse mode give a row; without mode help the tool is named
        // by its menu text and the effect is left empty.
        if (!CPixraView::ModeOfCommand(id, mode))
            continue;
        const CMouseModeHelp* help = FindMouseModeHelp(mode);
        rows.push_back({mouse,
                        QStringLiteral("left button, tool %1")
                            .arg(help ? QString::fromLatin1(help->tool) : MenuText(id)),
                        help ? QString::fromLatin1(help->does) : QString()});
    }

    const QString browser = QStringLiteral("Study browser");
    for (const CBrowserInput& input : CDicomDirTreeCtrl::Inputs())
        AddJoined(rows, browser, QString::fromLatin1(input.input), QString::fromLatin1(input.does));
    return rows;
}

QString KeyboardMouseMarkdown(const std::vector<CHelpRow>& rows) {
    // A pipe in a cell is escaped so that it cannot split the Markdown row.
    const auto cell = [](QString text) { return text.replace(QLatin1Char('|'), QStringLiteral("\\|")); };
    QString text = QStringLiteral("| where | key or mouse | does |\n|---|---|---|\n");
    for (const CHelpRow& row : rows)
        text += QStringLiteral("| %1 | %2 | %3 |\n").arg(cell(row.where), cell(row.input), cell(row.does));
    return text;
}
