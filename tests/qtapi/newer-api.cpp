// Not built: scripts/check-qt-api reads this file in the ctest case
// qt_api_checker and must report exactly the lines marked "newer:" with the
// name it finds there, and nothing in comments, texts or guarded branches
// (horizontalAdvance, qEnvironmentVariable, QColorSpace, an enum value).
// One sample of each kind:
//   newer class              QColorSpace
//   newer member             QFontMetrics::horizontalAdvance
//   newer global function    qEnvironmentVariable
//   value added to old enum  Qt::AA_DontShowShortcutsInContextMenus
//   value of a newer enum    Qt::SkipEmptyParts (QString::SkipEmptyParts is old)
//                            Qt::ReturnByValue
//   newer enum type          Qt::SplitBehavior, Qt::ReturnByValueConstant
//   newer overload           QProcess::startDetached() with no argument

int widthOf(const QFontMetrics &metrics, const QString &text)
{
    const char *label = "horizontalAdvance(";
#if QT_VERSION >= QT_VERSION_CHECK(5, 11, 0)
    int width = metrics.horizontalAdvance(text);
#ifdef EXTRA
    width += 1;
#endif
#else
    int width = metrics.width(text);
#endif
#if QT_VERSION < QT_VERSION_CHECK(5, 11, 0)
    width += metrics.width(text);
#else
    width += metrics.horizontalAdvance(text);
#endif
    return width + metrics.horizontalAdvance(QLatin1Char('x')); // newer: horizontalAdvance
}

QString setting()
{
    QColorSpace space; // newer: QColorSpace
    QCoreApplication::setAttribute(
        Qt::AA_DontShowShortcutsInContextMenus); // newer: AA_DontShowShortcutsInContextMenus
    return qEnvironmentVariable("HOME"); // newer: qEnvironmentVariable
}

bool emptyLatin1(QLatin1String text, const QString &other)
{
    // isEmpty is newer in QLatin1String but old in QString: not told apart.
    return text.isEmpty() && other.isEmpty();
}

QStringList fields(const QString &text)
{
    const QStringList old = text.split(QLatin1Char(','), QString::SkipEmptyParts);
    return old + text.split(QLatin1Char(','), Qt::SkipEmptyParts); // newer: SkipEmptyParts
}

QPixmap shown(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue); // newer: ReturnByValue
}

// Two newer names on one line, each marked there: the layout must keep them together.
// clang-format off
Qt::SplitBehavior behaviour(Qt::ReturnByValueConstant) // newer: SplitBehavior newer: ReturnByValueConstant
// clang-format on
{
    return Qt::KeepEmptyParts; // newer: KeepEmptyParts
}

bool detach(QProcess &process, const QString &program)
{
    // The old static overload with a program and its arguments is not reported.
    return QProcess::startDetached(program, QStringList()) &&
        process.startDetached(); // newer: startDetached
}
