// Not built: scripts/check-qt-api reads this file in the ctest case
// qt_api_checker and must report exactly the lines marked "newer:" with the
// name it finds there, and nothing in comments, texts or guarded branches
// (horizontalAdvance, qEnvironmentVariable, QColorSpace, an enum value).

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
