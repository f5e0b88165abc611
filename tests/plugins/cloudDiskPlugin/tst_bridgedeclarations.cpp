/*
 * Compares three descriptions of one script interface and returns each difference as a readable
 * line. The real side is read from a class's meta-object by publishedMethods; the other sides are
 * read with regular expressions from two text files that initTestCase loads once into members.
 * compareDeclarations renders both sides through describe and matches the texts exactly, while
 * compareRecorder reduces both sides to short "slot name(TYPES)" and "signal name" entries. The
 * tests first expect no differences for CloudWebBridge. They then feed in edited declarations, or
 * the deliberately different DriftedBridge, and check the exact complaints, so that a comparison
 * that notices nothing cannot pass.
 */
#include "cloudwebbridge.h"

#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QtTest>

// The page kit's TypeScript declarations and the recorder's table of slots
// must list exactly what the bridge's meta-object publishes to a page.

namespace {

// A file that cannot be opened gives a null string, the same to a caller as an empty file.
// initTestCase tells the cases apart by looking for a known line in the result.
QString readFile(const QString &path)
{
    // Text mode turns "\r\n" into "\n". The edit rows look for passages that span two lines with a
    // bare "\n", and the row pattern of the recorder expects a line to end right after its bracket
    // or comma.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// What the web channel publishes of a class: its own public slots and
// signals (QObject's are everyone's and not declared).
struct PublishedMethod
{
    // Signals and slots are told apart because a page uses them differently: a signal is declared
    // as a readonly member, a slot as a callable method in two forms.
    bool isSignal;
    QString name;
    // Runs parallel to parameterTypes: index i of both lists describes the same parameter.
    QStringList parameterNames;
    QStringList parameterTypes;
    QString returnType;
};

// Returns the methods in meta-object order, which is the order of the problems reported later. moc
// puts signals before slots, so signals come first.
QList<PublishedMethod> publishedMethods(const QMetaObject &metaObject)
{
    QList<PublishedMethod> methods;
    // Method indexes run through the whole inheritance chain, so starting at QObject's count skips
    // destroyed, deleteLater and the like. A class that inherits through another QObject class
    // would bring that class's methods along too.
    for (int i = QObject::staticMetaObject.methodCount(); i < metaObject.methodCount(); ++i) {
        const QMetaMethod method = metaObject.method(i);
        // Signals have public access in the meta-object since Qt 5, so this test keeps them and
        // drops protected and private slots.
        if (method.access() != QMetaMethod::Public ||
            method.methodType() == QMetaMethod::Constructor)
            continue;
        PublishedMethod published;
        published.isSignal = method.methodType() == QMetaMethod::Signal;
        published.name = QString::fromLatin1(method.name());
        // moc takes these names from the declaration in the class, not from the definition.
        // Renaming a parameter in the header therefore changes what the declarations must say.
        for (const QByteArray &name : method.parameterNames())
            published.parameterNames << QString::fromLatin1(name);
        for (const QByteArray &type : method.parameterTypes())
            published.parameterTypes << QString::fromLatin1(type);
        published.returnType = QString::fromLatin1(method.typeName());
        methods << published;
    }
    return methods;
}

// The TypeScript type a page passes or receives for a C++ type.
QString scriptType(const QString &cppType)
{
    if (cppType == QLatin1String("QString"))
        return QStringLiteral("string");
    if (cppType == QLatin1String("int"))
        return QStringLiteral("number");
    if (cppType == QLatin1String("bool"))
        return QStringLiteral("boolean");
    if (cppType == QLatin1String("void"))
        return QStringLiteral("void");
    // An unmapped type becomes a text that is no TypeScript type, so the method is reported as a
    // mismatch with the C++ type named in the message. A bridge method with a new parameter type
    // needs a line above.
    return QStringLiteral("<no declared type for %1>").arg(cppType);
}

// "a: string, b: (x: string) => void" split at the commas outside brackets.
QStringList splitParameters(const QString &text)
{
    // For "a: string, b: (x: string) => void" the depth is 0 at the comma, which ends the first
    // part; the bracket raises it to 1 and back to 0, and the '>' of the arrow is passed over
    // because '=' stands before it. Counting that '>' would leave the depth at -1, and no later
    // comma would split.
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char('(') || c == QLatin1Char('<') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') ||
                 (c == QLatin1Char('>') && !current.endsWith(QLatin1Char('='))))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last parameter has no comma after it. The blank check makes an empty bracket give no
    // parameters instead of one empty one.
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// One member as read from the declarations text. A signal is stored with the return type "void",
// so that describe renders it in the same way as a published signal.
struct Declared
{
    bool isSignal;
    QString name;
    QStringList parameters; // "name: type"
    QString returnType;
};

// The members of interface CloudDiskBridge, one per line; anything else in
// it but comments is reported.
QList<Declared> declaredMembers(const QString &text, QStringList *problems)
{
    // The greedy middle group runs to the last "): " on the line. In "getEdtUrl(url: string,
    // callback: (result: null) => void): void;" the inner bracket is followed by " =>", so the
    // parameters are captured whole and the return type is "void".
    static const QRegularExpression method(QStringLiteral("^(\\w+)\\((.*)\\): (.+);$"));
    // "readonly alertSystem: CloudDiskBridgeSignal<(text: string) => void>;" gives the name
    // alertSystem and the parameters "text: string".
    static const QRegularExpression signal(
        QStringLiteral("^readonly (\\w+): CloudDiskBridgeSignal<\\((.*)\\) => void>;$"));
    QList<Declared> members;
    bool inside = false;
    bool seen = false;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (!inside) {
            // The opening line has to match exactly once trimmed; an added extends clause or other
            // spacing means the interface is not found.
            if (line == QLatin1String("export interface CloudDiskBridge {")) {
                inside = true;
                seen = true;
            }
            continue;
        }
        // The first line holding just a closing brace ends the interface, so a member whose own
        // type closes with such a line would cut the reading short.
        if (line == QLatin1String("}"))
            break;
        // The last test covers the inner lines of a block comment, which are recognised by their
        // leading star; a comment line without one would be reported as unreadable.
        if (line.isEmpty() || line.startsWith(QLatin1String("//")) ||
            line.startsWith(QLatin1String("/*")) || line.startsWith(QLatin1Char('*')))
            continue;
        QRegularExpressionMatch match = signal.match(line);
        if (match.hasMatch()) {
            members << Declared{true, match.captured(1), splitParameters(match.captured(2)),
                                QStringLiteral("void")};
            continue;
        }
        match = method.match(line);
        if (match.hasMatch()) {
            members << Declared{false, match.captured(1), splitParameters(match.captured(2)),
                                match.captured(3)};
            continue;
        }
        *problems << QStringLiteral("unreadable line: %1").arg(line);
    }
    // Without this entry a renamed interface would show up as nothing but a long list of
    // undeclared methods.
    if (!seen)
        *problems << QStringLiteral("no interface CloudDiskBridge");
    return members;
}

// Gives texts such as "fileId: string", in the form that splitParameters yields for a declaration.
// Spacing counts: "fileId:string" in the file would not match.
QStringList expectedParameters(const PublishedMethod &method)
{
    QStringList parameters;
    for (int i = 0; i < method.parameterNames.size(); ++i)
        parameters << QStringLiteral("%1: %2").arg(method.parameterNames.at(i),
                                                   scriptType(method.parameterTypes.at(i)));
    return parameters;
}

// Both sides of the comparison pass through here, so a difference in the result is a difference in
// name, parameters or return type and not in layout. The three texts go into one arg call, which
// does not look for place markers inside what it has just inserted.
QString describe(const QString &name, const QStringList &parameters, const QString &returnType)
{
    return QStringLiteral("%1(%2): %3")
        .arg(name, parameters.join(QStringLiteral(", ")), returnType);
}

// Every difference between the published methods and the declarations.
QStringList compareDeclarations(const QMetaObject &metaObject, const QString &text)
{
    // The order is fixed and the tests rely on it: unreadable lines first, then the findings for
    // each published method in meta-object order, then declarations left over, in file order.
    QStringList problems;
    QList<Declared> declared = declaredMembers(text, &problems);
    for (const PublishedMethod &method : publishedMethods(metaObject)) {
        const QStringList parameters = expectedParameters(method);
        // The declarations a page needs for this method.
        QStringList wanted;
        // A signal needs one declaration and a slot two. For lessonInfo, which returns a QString,
        // they are "lessonInfo(callback: (result: string) => void): void" and "lessonInfo():
        // Promise<string>".
        if (method.isSignal) {
            wanted << QStringLiteral("signal ") + describe(method.name, parameters, "void");
        } else {
            // The channel answers every slot, a void one with null: by the
            // promise it returns, or by the callback given last.
            const QString result = method.returnType == QLatin1String("void")
                ? QStringLiteral("null")
                : scriptType(method.returnType);
            wanted << describe(
                          method.name,
                          parameters +
                              QStringList(
                                  QStringLiteral("callback: (result: %1) => void").arg(result)),
                          QStringLiteral("void"))
                   << describe(method.name, parameters, QStringLiteral("Promise<%1>").arg(result));
        }
        QStringList found;
        // Takes the declarations of this name and kind out of the list, so that what remains after
        // the outer loop belongs to no published method. A slot declared as a signal does not
        // match here and is reported from both sides.
        for (auto it = declared.begin(); it != declared.end();) {
            if (it->name == method.name && it->isSignal == method.isSignal) {
                found << QString(it->isSignal ? QStringLiteral("signal ") : QString()) +
                        describe(it->name, it->parameters, it->returnType);
                // erase invalidates the iterator and returns the next valid one, so the loop
                // advances in just one of the two branches.
                it = declared.erase(it);
            } else {
                ++it;
            }
        }
        // One message stands for a method with no declaration at all; without the continue, a slot
        // would also be listed as missing both of its forms.
        if (found.isEmpty()) {
            problems << QStringLiteral("%1 %2 is not declared")
                            .arg(method.isSignal ? "signal" : "slot", method.name);
            continue;
        }
        // A wrong form is usually reported twice, here as declared and below as missing, because
        // the form it should have had is then absent as well.
        for (const QString &declaration : found) {
            if (!wanted.contains(declaration))
                problems << QStringLiteral("declared %1, the bridge has %2")
                                .arg(declaration, wanted.join(QStringLiteral(" and ")));
        }
        for (const QString &declaration : wanted) {
            if (!found.contains(declaration))
                problems << QStringLiteral("missing declaration %1").arg(declaration);
        }
    }
    for (const Declared &member : declared)
        problems << QStringLiteral("declared %1 %2, which the bridge does not have")
                        .arg(member.isSignal ? "signal" : "slot", member.name);
    return problems;
}

// The recorder's table: ['name', [TEXT, INT, ...]] per slot and the list of
// signals.
QStringList compareRecorder(const QMetaObject &metaObject, const QString &script)
{
    // The multiline option lets ^ and $ match at each line of the script. A row "['getUrl', [TEXT,
    // TEXT]]," becomes "slot getUrl(TEXT, TEXT)", and an empty inner list gives "slot
    // lessonInfo()".
    static const QRegularExpression slotRow(
        QStringLiteral("^\\s*\\['(\\w+)', \\[([A-Z, ]*)\\]\\],?$"),
        QRegularExpression::MultilineOption);
    // The excluded-bracket class also matches line breaks, so the list may span lines. If the list
    // is not found, the capture is empty and each published signal is reported as lacking.
    static const QRegularExpression signalList(QStringLiteral("var SIGNALS = \\[([^\\]]*)\\];"));
    QStringList recorded;
    QRegularExpressionMatchIterator rows = slotRow.globalMatch(script);
    while (rows.hasNext()) {
        const QRegularExpressionMatch row = rows.next();
        recorded << QStringLiteral("slot %1(%2)").arg(row.captured(1), row.captured(2));
    }
    const QRegularExpressionMatch signalNames = signalList.match(script);
    for (QString name : signalNames.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        name = name.trimmed();
        // Cuts the first and last character, the quotes, from the trimmed entry.
        recorded << QStringLiteral("signal %1").arg(name.mid(1, name.size() - 2));
    }

    // A type outside this map is written in angle brackets, which the row pattern cannot capture,
    // so a slot using it is reported and not passed over.
    const QHash<QString, QString> constants{{"QString", "TEXT"}, {"int", "INT"}, {"bool", "BOOL"}};
    QStringList published;
    for (const PublishedMethod &method : publishedMethods(metaObject)) {
        if (method.isSignal) {
            published << QStringLiteral("signal %1").arg(method.name);
            continue;
        }
        QStringList types;
        for (const QString &type : method.parameterTypes)
            types << constants.value(type, QStringLiteral("<%1>").arg(type));
        // The separator must be a comma and one space, as in the table's rows, because the entries
        // are compared as whole texts. Parameter names and return types take no part in this
        // comparison.
        published
            << QStringLiteral("slot %1(%2)").arg(method.name, types.join(QStringLiteral(", ")));
    }

    // Both directions are needed: the first loop finds what the bridge gained, the second what it
    // lost. A changed slot shows up in both. Order is not compared.
    QStringList problems;
    for (const QString &entry : published) {
        if (!recorded.contains(entry))
            problems << QStringLiteral("the recorder lacks %1").arg(entry);
    }
    for (const QString &entry : recorded) {
        if (!published.contains(entry))
            problems << QStringLiteral("the recorder has %1, which the bridge does not").arg(entry);
    }
    return problems;
}

} // namespace

// A bridge that has drifted from the declarations: one slot renamed, one
// given another parameter, one with another type, a signal that lost its
// parameter, a slot the declarations do not know, and the others gone.
class DriftedBridge : public QObject
{
    Q_OBJECT
signals:
    // The bridge's signal carries a text. compareDeclarations reports the loss, while
    // compareRecorder compares signals by name and sees no difference.
    void alertSystem();
    void widgetUpdate();

public slots:
    void getPdfFile(QString fileId, QString filename, QString pdfFileUrl, int pageCount);
    void getPlainTextFile(QString fileId, QString filename, QString textFileUrl);
    void getUrl(QString fileId, int url);
    QString lessonInfo();
    void closePanel();
};

// The bodies are empty because the tests use just the static meta-object and create no
// DriftedBridge. They must still exist, since the code moc generates calls the slots and would not
// link without them.
void DriftedBridge::getPdfFile(QString, QString, QString, int) { }
void DriftedBridge::getPlainTextFile(QString, QString, QString) { }
void DriftedBridge::getUrl(QString, int) { }
QString DriftedBridge::lessonInfo()
{
    return QString();
}
void DriftedBridge::closePanel() { }

// Runs under QtTest, which calls initTestCase before the tests and feeds declarationsCatchEdits
// from the rows of the function with the _data suffix. The two loaded texts are shared by the
// tests and must stay unchanged; a test that edits one works on a copy.
class TestBridgeDeclarations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void declarationsMatchTheBridge();
    void declarationsCatchEdits_data();
    void declarationsCatchEdits();
    void declarationsCatchADriftedBridge();

    void recorderMatchesTheBridge();
    void recorderCatchesADriftedBridge();

private:
    QString m_declarations;
    QString m_recorder;
};

void TestBridgeDeclarations::initTestCase()
{
    // QFINDTESTDATA gives an empty path when the file is not found, readFile then returns a null
    // string, and the checks below fail. QtTest skips the test functions after a failure here, so
    // a missing file is reported once.
    m_declarations = readFile(QFINDTESTDATA("../../../page-kit/clouddisk-bridge.d.ts"));
    m_recorder = readFile(QFINDTESTDATA("../../../page-kit/bridge-recorder.js"));
    QVERIFY(m_declarations.contains(QLatin1String("export interface CloudDiskBridge {")));
    QVERIFY(m_recorder.contains(QLatin1String("var SLOTS = [")));
}

void TestBridgeDeclarations::declarationsMatchTheBridge()
{
    // The problems are joined into the failure message, so one run shows all the differences. The
    // count after it guards against an empty pass, and a slot or signal added to the bridge has to
    // raise it: 18 slots and 2 signals at present.
    const QStringList problems = compareDeclarations(CloudWebBridge::staticMetaObject,
                                                     m_declarations);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Every slot and signal was looked at: the bridge publishes 20.
    QCOMPARE(publishedMethods(CloudWebBridge::staticMetaObject).size(), 20);
}

void TestBridgeDeclarations::declarationsCatchEdits_data()
{
    // Each row replaces one passage of the real declarations and lists the complaints in the order
    // compareDeclarations gives them. The passages copy the file's text, indentation included, so
    // a reformatted file needs new rows.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("problems");

    // The request slots' two forms: a callback given last, or a promise.
    const QString pdf = QStringLiteral(
        "getPdfFile(fileId: string, filename: string, pdfFileUrl: string): Promise<null>;");
    // The wanted texts have no semicolon because describe writes none, while the passage searched
    // for in the file keeps its own.
    const QString pdfCallbackWanted = QStringLiteral(
        "getPdfFile(fileId: string, filename: string, pdfFileUrl: string, callback: (result: "
        "null) => void): void");
    const QString pdfWanted = QStringLiteral(
        "getPdfFile(fileId: string, filename: string, pdfFileUrl: string): Promise<null>");
    const QString pdfBoth = pdfCallbackWanted + QStringLiteral(" and ") + pdfWanted;
    // The callback form still carries the old name, so the slot counts as declared and just its
    // promise form is missing; the renamed line is left over at the end.
    QTest::newRow("slot renamed")
        << pdf
        << QStringLiteral(
               "getPdf(fileId: string, filename: string, pdfFileUrl: string): Promise<null>;")
        << QStringList{"missing declaration " + pdfWanted,
                       "declared slot getPdf, which the bridge does not have"};
    QTest::newRow("parameter added")
        << pdf
        << QStringLiteral("getPdfFile(fileId: string, filename: string, pdfFileUrl: string, page: "
                          "number): Promise<null>;")
        << QStringList{"declared getPdfFile(fileId: string, filename: string, pdfFileUrl: string, "
                       "page: number): Promise<null>, the bridge has " +
                           pdfBoth,
                       "missing declaration " + pdfWanted};
    QTest::newRow("parameter renamed")
        << pdf
        << QStringLiteral(
               "getPdfFile(fileId: string, filename: string, url: string): Promise<null>;")
        << QStringList{"declared getPdfFile(fileId: string, filename: string, url: string): "
                       "Promise<null>, the bridge has " +
                           pdfBoth,
                       "missing declaration " + pdfWanted};
    // One passage covers both forms, so a single wrong declaration yields three problems: the
    // wrong one itself and the two that are missing.
    QTest::newRow("request answering nothing")
        << QStringLiteral("  ") + pdfCallbackWanted + QStringLiteral(";\n  ") + pdf
        << QStringLiteral(
               "  getPdfFile(fileId: string, filename: string, pdfFileUrl: string): void;")
        << QStringList{"declared getPdfFile(fileId: string, filename: string, pdfFileUrl: string): "
                       "void, the bridge has " +
                           pdfBoth,
                       "missing declaration " + pdfCallbackWanted,
                       "missing declaration " + pdfWanted};
    QTest::newRow("request without its callback form")
        << QStringLiteral("  ") + pdfCallbackWanted + QStringLiteral(";\n") << QString()
        << QStringList{"missing declaration " + pdfCallbackWanted};
    QTest::newRow("request answering a text")
        << pdf
        << QStringLiteral(
               "getPdfFile(fileId: string, filename: string, pdfFileUrl: string): Promise<string>;")
        << QStringList{"declared getPdfFile(fileId: string, filename: string, pdfFileUrl: string): "
                       "Promise<string>, the bridge has " +
                           pdfBoth,
                       "missing declaration " + pdfWanted};
    const QString h5Wanted = QStringLiteral(
        "getH5PptId(pptId: string, pptName: string, width: number, pptHeight: number, totalPage: "
        "number, byClick: boolean, version: string): Promise<null>");
    // The passage starts in the middle of the line and runs to "Promise<null>;", which keeps it
    // from also matching the callback form.
    QTest::newRow("parameter of another type")
        << QStringLiteral("width: number, pptHeight: number, totalPage: number, byClick: boolean, "
                          "version: string): Promise<null>;")
        << QStringLiteral("width: string, pptHeight: number, totalPage: number, byClick: boolean, "
                          "version: string): Promise<null>;")
        << QStringList{"declared getH5PptId(pptId: string, pptName: string, width: string, "
                       "pptHeight: number, totalPage: number, byClick: boolean, version: string): "
                       "Promise<null>, the bridge has getH5PptId(pptId: string, pptName: string, "
                       "width: number, pptHeight: number, totalPage: number, byClick: boolean, "
                       "version: string, callback: (result: null) => void): void and " +
                           h5Wanted,
                       "missing declaration " + h5Wanted};
    // With both forms gone there is one problem, not two, because the comparison moves on once
    // nothing is found.
    QTest::newRow("slot missing")
        << QStringLiteral("  folderListIsEmpty(callback: (result: null) => void): void;\n"
                          "  folderListIsEmpty(): Promise<null>;\n")
        << QString() << QStringList{"slot folderListIsEmpty is not declared"};
    QTest::newRow("answer of another type")
        << QStringLiteral("lessonInfo(): Promise<string>;")
        << QStringLiteral("lessonInfo(): Promise<number>;")
        << QStringList{
               "declared lessonInfo(): Promise<number>, the bridge has lessonInfo(callback: "
               "(result: string) => void): void and lessonInfo(): Promise<string>",
               "missing declaration lessonInfo(): Promise<string>"};
    QTest::newRow("answer without its promise form")
        << QStringLiteral("  lessonInfo(): Promise<string>;\n") << QString()
        << QStringList{"missing declaration lessonInfo(): Promise<string>"};
    QTest::newRow("signal parameter renamed")
        << QStringLiteral("<(text: string) => void>")
        << QStringLiteral("<(message: string) => void>")
        << QStringList{"declared signal alertSystem(message: string): void, the bridge has signal "
                       "alertSystem(text: string): void",
                       "missing declaration signal alertSystem(text: string): void"};
    // The names agree but the kinds differ, so the slot is undeclared and the signal is left over.
    QTest::newRow("slot declared as a signal")
        << QStringLiteral("  selectEdbSavePath(callback: (result: null) => void): void;\n"
                          "  selectEdbSavePath(): Promise<null>;")
        << QStringLiteral("  readonly selectEdbSavePath: CloudDiskBridgeSignal<() => void>;")
        << QStringList{"slot selectEdbSavePath is not declared",
                       "declared signal selectEdbSavePath, which the bridge does not have"};
    // The parser reports the line before any method is compared, so this complaint comes first.
    // The callback form is still read, which leaves just the promise form missing.
    QTest::newRow("member in another form")
        << QStringLiteral("  getEdtUrl(url: string): Promise<null>;")
        << QStringLiteral("  getEdtUrl: (url: string) => Promise<null>;")
        << QStringList{"unreadable line: getEdtUrl: (url: string) => Promise<null>;",
                       "missing declaration getEdtUrl(url: string): Promise<null>"};
}

void TestBridgeDeclarations::declarationsCatchEdits()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, problems);

    // With no occurrence the edit would change nothing, and with several it would change other
    // members too; in both cases the expected problems would not fit the row.
    QVERIFY2(m_declarations.count(before) == 1, qPrintable(before));
    QString edited = m_declarations;
    edited.replace(before, after);
    // Joining the lists makes a failure print the whole texts, and it checks order and number as
    // well as content.
    QCOMPARE(compareDeclarations(CloudWebBridge::staticMetaObject, edited).join(QLatin1Char('\n')),
             problems.join(QLatin1Char('\n')));
}

void TestBridgeDeclarations::declarationsCatchADriftedBridge()
{
    // A changed slot: both its forms are reported, then both forms it should have.
    const auto changed = [](const QString &declared, const QString &wanted) {
        // The arguments stop before the closing bracket, so either ending can be added. Since this
        // one starts with a comma, the helper suits slots that have at least one parameter and
        // return void.
        const QString callback = QStringLiteral(", callback: (result: null) => void): void");
        const QString promise = QStringLiteral("): Promise<null>");
        const QString wantedForms = wanted + callback + QStringLiteral(" and ") + wanted + promise;
        return QStringList{
            QStringLiteral("declared %1%2, the bridge has %3").arg(declared, callback, wantedForms),
            QStringLiteral("declared %1%2, the bridge has %3").arg(declared, promise, wantedForms),
            QStringLiteral("missing declaration %1%2").arg(wanted, callback),
            QStringLiteral("missing declaration %1%2").arg(wanted, promise)};
    };
    // The expected list follows the meta-object order of DriftedBridge. widgetUpdate and
    // lessonInfo are missing from it because they agree with the declarations.
    QStringList expected{
        "declared signal alertSystem(text: string): void, the bridge has signal alertSystem(): "
        "void",
        "missing declaration signal alertSystem(): void"};
    expected << changed(
        QStringLiteral("getPdfFile(fileId: string, filename: string, pdfFileUrl: string"),
        QStringLiteral("getPdfFile(fileId: string, filename: string, pdfFileUrl: string, "
                       "pageCount: number"));
    expected << QStringLiteral("slot getPlainTextFile is not declared");
    expected << changed(QStringLiteral("getUrl(fileId: string, url: string"),
                        QStringLiteral("getUrl(fileId: string, url: number"));
    expected << QStringLiteral("slot closePanel is not declared");
    // These stand in the order of the declarations file, since leftovers are reported in that
    // order. getTextFile is among them because its renamed counterpart does not match it. The 15
    // names give 30 entries, and with the 12 before them the list has 42.
    for (const char *gone :
         {"getPptId", "getH5PptId", "getVideoFile", "getAudioFile", "getTextFile",
          "getThirdPartyFile", "openEdurl", "openImgViewer", "getEdbUrl", "getEdbInfo", "getEdtUrl",
          "getSaveInfo", "selectEdbSavePath", "openBrowser", "folderListIsEmpty"}) {
        // Once for each of its two forms.
        expected << QStringLiteral("declared slot %1, which the bridge does not have").arg(gone)
                 << QStringLiteral("declared slot %1, which the bridge does not have").arg(gone);
    }
    QCOMPARE(compareDeclarations(DriftedBridge::staticMetaObject, m_declarations), expected);
}

void TestBridgeDeclarations::recorderMatchesTheBridge()
{
    const QStringList problems = compareRecorder(CloudWebBridge::staticMetaObject, m_recorder);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestBridgeDeclarations::recorderCatchesADriftedBridge()
{
    // The messages checked by text are samples, and the total below rules out extra ones. Its 17
    // are the 15 slots that are gone plus getPdfFile and getUrl, whose parameter types differ.
    const QStringList problems = compareRecorder(DriftedBridge::staticMetaObject, m_recorder);
    for (const char *problem :
         {"the recorder lacks slot getPdfFile(TEXT, TEXT, TEXT, INT)",
          "the recorder lacks slot getPlainTextFile(TEXT, TEXT, TEXT)",
          "the recorder lacks slot getUrl(TEXT, INT)", "the recorder lacks slot closePanel()",
          "the recorder has slot getPdfFile(TEXT, TEXT, TEXT), which the bridge does not",
          "the recorder has slot getUrl(TEXT, TEXT), which the bridge does not",
          "the recorder has slot getPptId(TEXT, TEXT, TEXT, TEXT, TEXT), which the bridge does "
          "not"})
        QVERIFY2(problems.contains(QLatin1String(problem)),
                 qPrintable(QLatin1String(problem) + "\n" + problems.join('\n')));
    // Four slots it lacks; all its slots but lessonInfo are not the bridge's.
    QCOMPARE(problems.size(), 4 + 17);
}

// The moc output is included below because both Q_OBJECT classes are defined in this source file
// and not in a header; it supplies their static meta-objects.
QTEST_MAIN(TestBridgeDeclarations)
#include "tst_bridgedeclarations.moc"
