// The main window on the offscreen platform: a whole run of the bundled sample, report
// colours, verdict, caption, refusals while running, Cancel, Save.
#include "ui/main_window.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QValueAxis>

#include <clocale>
#include <cstring>
#include <limits>

#include "report/report_log.h"
#include "run/analysis_driver.h"
#include "ui/report_colours.h"
#include "ui/settings.h"

// Each private slot is one QtTest case, run in declaration order by the main at the end. Each
// builds its own TForm1 from a profile path and, where given, a settings path. Some slots change
// process-wide state, such as the C locale or the print-only-errors flag, and set it back before
// returning.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // The path is glued at compile time as adjacent string literals, so ZEMBRA_DATA_DIR must
    // expand to a string literal.
    static QString Data(const char* name) { return QString(ZEMBRA_DATA_DIR "/") + name; }

    // Colour and weight of the first report line with this text.
    static QTextCharFormat FormatOfLine(TForm1& form, const QString& text) {
        // The whole text of the block must equal `text`, so a line that merely starts with it
        // never matches. The format of the block's first fragment stands for the line, which
        // assumes that a line is drawn in one colour and weight.
        for (QTextBlock b = form.LogPanel()->document()->firstBlock(); b.isValid(); b = b.next()) {
            if (b.text() == text) return b.begin().fragment().charFormat();
        }
        // When no line matches, a default-constructed format comes back, so the caller's colour
        // comparison fails instead of touching an invalid block.
        return {};
    }

  private slots:
    // OpenFile returns only after the whole run, so the report can be read straight after it.
    void WholeRunOfTheSample() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        QStringList errors;
        // Collecting the messages keeps a modal box from blocking the offscreen run, and the empty
        // list checked below shows that nothing was raised.
        form.errorBox = [&](const QString& text) { errors << text; };
        form.OpenFile(Data("sample.mpg"));
        QStringList lines = form.ReportText();
        // Only the prefix is compared, because the rest of the first line varies from run to run.
        QVERIFY(lines.first().startsWith("Zembra v1.4.0.131 - "));
        QVERIFY(lines.contains("Compliance Test: Pass"));
        QCOMPARE(form.VerdictText(), QString("Ok!"));
        QCOMPARE(form.windowTitle(), QString("Zembra v1.4.0.131 - [sample.mpg]"));
        QCOMPARE(form.FilePath(), Data("sample.mpg"));
        QVERIFY(errors.isEmpty());
        // The passing verdict line must be both green and bold.
        QTextCharFormat pass = FormatOfLine(form, "Compliance Test: Pass");
        QCOMPARE(pass.foreground().color(), ReportColour(LineColour::Green));
        QCOMPARE(pass.fontWeight(), int(QFont::Bold));
    }

    // The desktop application runs without its profile as before, every check an
    // information line, and the report's first lines say why.
    void MissingProfileIsSaid() {
        // The temporary directory starts empty, so the profile path names a file that does not
        // exist; the constructor must accept it.
        QTemporaryDir dir;
        QString profile = dir.filePath("MpegReference.ini");
        TForm1 form(profile.toStdString());
        form.OpenFile(Data("sample.mpg"));
        QString line = "Reference profile \"" + profile +
                       "\" cannot be read (No such file or directory): no key is set";
        // Index 1 is the line right after the title, and it carries the system's error text for
        // the failed open.
        QCOMPARE(form.ReportText().at(1), line);
        QCOMPARE(FormatOfLine(form, line).foreground().color(), ReportColour(LineColour::Yellow));
        // With no key set there is nothing to fail against, so the verdict stays Pass.
        QVERIFY(form.ReportText().contains("Compliance Test: Pass"));
    }

    // Each run shows its own figures in the side windows, or none: a file without video
    // or without a measured loudness never shows the file's before it.
    void SideWindowsShowOnlyTheirRun() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.errorBox = [](const QString&) {};
        // The curve is fed by hand before the run; the run has to wipe it, because its profile
        // asks for no loudness.
        LoudnessListener& curves = form.LoudnessCurves();
        curves.BeginLoudnessCurve(0xC0);
        curves.AddLoudnessPoint({0.1, -23, -23});
        curves.DrawLoudnessGraph(-23, 1);
        form.OpenFile(Data("sample.mpg"));  // the bundled profile measures no loudness
        // Eight rows are the sample's seven GOPs plus the trailing empty row.
        QCOMPARE(form.GopForm().Model().rowCount(), 8);
        QVERIFY(form.LoudnessForm().Momentary()->points().isEmpty());

        QTemporaryDir dir;
        // Twenty bytes of plain text stand in for a file that is not a program stream; the no-op
        // error box keeps any message about it from blocking the run.
        QString notAStream = dir.filePath("bad.mpg");
        QFile file(notAStream);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a program stream");
        file.close();
        form.OpenFile(notAStream);
        // After the failed run, the tables fall back to their empty row and the graphs hold no
        // points, so nothing from the sample run survives.
        QCOMPARE(form.GopForm().Model().rowCount(), 1);  // the empty row alone
        QCOMPARE(form.BitRateForm().Model().rowCount(), 1);
        QCOMPARE(form.BitRateForm().Series1()->count(), 0);
        QCOMPARE(form.VbvForm().Occupancy()->count(), 0);
    }

    void FailureAndWarningColours() {
        QTemporaryDir dir;
        QString profile = dir.filePath("MpegReference.ini");
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The profile expects a width of 704 against the sample's 720, and it sets an RMS
        // reference of 0 with no tolerance key.
        file.write("[Video]\nHorizontalSize=704\n[Audio]\nDecodeAudio=1\nRMSReference=0\n");
        file.close();
        TForm1 form(profile.toStdString());
        form.OpenFile(Data("sample.mpg"));
        // The failed check is starred and drawn red.
        QCOMPARE(FormatOfLine(form, "*Horizontal Size = 720").foreground().color(),
                 ReportColour(LineColour::Red));
        // The same RMS figure that is a green check in the locale test below is starred and yellow
        // under this reference.
        QCOMPARE(FormatOfLine(form, "*Left Channel RMS Level = -14.2 dB").foreground().color(),
                 ReportColour(LineColour::Yellow));
        QCOMPARE(form.VerdictText(), QString("Fail!"));
        // The verdict line in the report carries two exclamation marks, while the verdict label
        // carries one.
        QVERIFY(form.ReportText().contains("Compliance Test: Fail!!"));
    }

    // The application runs under the user's locale (QApplication sets it): under de_DE
    // "-14.5" was not read and the report printed "2,08 MB". A typo in the profile is
    // said on the report's second line and fails nothing.
    void CommaLocaleAndAProfileTypo() {
        // The result of setlocale is copied into a string because the next setlocale call may
        // overwrite the buffer it points to.
        std::string previous = std::setlocale(LC_ALL, nullptr);
        // The test runs only where de_DE really uses a comma as decimal point; the old locale is
        // restored before skipping.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") ||
            std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::setlocale(LC_ALL, previous.c_str());
            QSKIP("the locale de_DE.UTF-8 is missing: scripts/test.sh makes it");
        }
        QTemporaryDir dir;
        QString profile = dir.filePath("MpegReference.ini");
        QFile file(profile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[Video]\n  HorizontalSise=720\n[Audio]\n  DecodeAudio=1\n"
            "  RMSReference=-14.5\n  RMSTolerance=0.5\n");
        file.close();
        TForm1 form(profile.toStdString());
        form.OpenFile(Data("sample.mpg"));
        QStringList lines = form.ReportText();
        // The locale is restored before any check, because a failing QCOMPARE returns from the
        // slot and would leave de_DE in force for the slots after it.
        std::setlocale(LC_ALL, previous.c_str());
        QString warning =
            "Unknown key \"HorizontalSise\" in [Video] of profile \"" + profile + "\", line 2";
        QCOMPARE(lines.at(1), "Reference profile: \"" + profile + "\"");
        QCOMPARE(lines.at(2), warning);
        QCOMPARE(FormatOfLine(form, warning).foreground().color(),
                 ReportColour(LineColour::Yellow));
        // The size is printed with a point even though the C locale now uses a comma.
        QVERIFY(lines.contains("MPEG file size 2.08 MB"));
        // The level of −14.2 lies 0.3 from the reference of −14.5, inside the tolerance of 0.5, so
        // the line is an unstarred passing check.
        QTextCharFormat rms = FormatOfLine(form, "Left Channel RMS Level = -14.2 dB");
        QCOMPARE(rms.foreground().color(),
                 ReportColour(LineColour::Green));  // a check, not information
        QCOMPARE(rms.fontWeight(), int(QFont::Bold));
        QCOMPARE(form.VerdictText(), QString("Ok!"));
    }

    void CommandsAreRefusedWhileRunningAndCancelStopsThePhase() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.errorBox = [](const QString&) {};
        // This flag records that a run was really in progress when Analyze was pressed, so the
        // refusal was actually exercised.
        bool refusedTried = false;
        // At the first event pump inside the run (clearing the report) Analyze is pressed;
        // at the next (the first pass has begun) Cancel.
        QTimer::singleShot(0, &form, [&] {
            refusedTried = IsAnalysisRunning();
            form.AnalyzeBtnClick();  // refused: no second run inside the first
            QTimer::singleShot(0, &form, [&] { form.ButtonCancelClick(); });
        });
        // The timers fire only because the run pumps events while OpenFile is still inside it.
        form.OpenFile(Data("sample.mpg"));
        QVERIFY(refusedTried);
        QStringList lines = form.ReportText();
        // A single title line shows that the refused press started no second run.
        QCOMPARE(lines.filter("Zembra v1.4.0.131 - ").size(), 1);
        QVERIFY(!lines.contains("Begin Video Streams Summary:"));  // cancelled in the first pass
        // Even a cancelled run closes its report with "End." on the second-to-last line.
        QCOMPARE(lines.at(lines.size() - 2), QString("End."));
        // The running flag is cleared once OpenFile has returned from the cancelled run.
        QVERIFY(!IsAnalysisRunning());
    }

    void GopTableOfTheSample() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.OpenFile(Data("sample.mpg"));
        GopTableModel& model = form.GopForm().Model();
        QCOMPARE(model.rowCount(), 8);  // seven GOPs and the empty row after them
        QStringList first;
        // The first row is read through every column up to the model's Count column.
        for (int column = 0; column < GopTableModel::Count; ++column) {
            first << model.index(0, column).data().toString();
        }
        QCOMPARE(first,
                 QStringList({"1", "00:00:00:00", "15", "IPPPPPPPPPPPPPP", "Yes", "Yes", "No"}));
        // Row 6 is the seventh and last GOP, at ten pictures. Row 7 is the empty row, and its
        // number is blank.
        QCOMPARE(model.index(6, GopTableModel::Length).data().toString(), QString("10"));
        QCOMPARE(model.index(7, GopTableModel::Number).data().toString(), QString());
        // Numbers are right-aligned, the picture structure left-aligned, and the yes/no flags
        // centred.
        QCOMPARE(model.index(0, GopTableModel::Number).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.index(0, GopTableModel::Structure).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(model.index(0, GopTableModel::Closed).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
        QCOMPARE(
            model.headerData(GopTableModel::Structure, Qt::Horizontal, Qt::ToolTipRole).toString(),
            QString("Determina la estructura\nde los GOPs"));
        // The copy sends a tab-separated header line, then one line per GOP, with the lines split
        // on newlines.
        form.GopForm().Copy1Click();
        QStringList copied = QApplication::clipboard()->text().split('\n');
        QCOMPARE(copied.first(),
                 QString("GOP #\tTimeCode\tGOP Length\tStructure\tClosed?\tSeq. Header?\tBroken Link"));
        QCOMPARE(copied.at(1), QString("1\t00:00:00:00\t15\tIPPPPPPPPPPPPPP\tYes\tYes\tNo"));
        // The button opens the GOP window, and its caption gets the program title prefix.
        form.GOPbtnClick();
        QCOMPARE(form.GopForm().windowTitle(), QString("Zembra v1.4.0.131 - GOPs"));
    }

    void BitrateGraphOfTwoSeconds() {
        // 62 frames at 25 fps form two samples.
        TBitRateForm form;
        form.InitBitrateGrid();
        // Each call adds one second's sample. Series1 starts at the origin and puts sample i at x
        // = i, while Series2 draws the average flat across the same x values.
        form.AddInfoToRow(4567.891);
        form.AddInfoToRow(3000.0);
        form.DrawGraphic(3700.0);
        QCOMPARE(form.Series1()->points(), QList<QPointF>({{0, 0}, {1, 4567.891}, {2, 3000.0}}));
        QCOMPARE(form.Series2()->points(), QList<QPointF>({{0, 3700.0}, {1, 3700.0}, {2, 3700.0}}));
        BitrateTableModel& model = form.Model();
        // Three rows: the two samples, shown with two decimals, plus the trailing empty row.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, BitrateTableModel::Bitrate).data().toString(), QString("4567.89"));
        QCOMPARE(model.index(1, BitrateTableModel::Second).data().toString(), QString("2"));

        // The window is shown first; zooming in must shrink the axis, and undoing must restore its
        // exact former maximum.
        form.show();  // the chart needs a plot area to zoom in
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* axis = qobject_cast<QValueAxis*>(form.Chart()->axes(Qt::Horizontal).first());
        double fullMax = axis->max();
        form.Chart()->zoomIn();
        QVERIFY(axis->max() < fullMax);
        form.UndoZoom1Click();
        QCOMPARE(axis->max(), fullMax);

        form.Copy1Click();
        // The copied text has a header and one row per sample with two decimals; the empty row is
        // left out.
        QCOMPARE(QApplication::clipboard()->text(),
                 QString("Sec.\tBitrate\n1\t4567.89\n2\t3000.00\n"));
        // The bitmap copy puts an image on the clipboard, and the metafile copy puts SVG data
        // under the image/svg+xml type.
        form.CopyBitmaptoClipboard1Click();
        QVERIFY(!QApplication::clipboard()->image().isNull());
        form.CopyMetafiletoClipboard1Click();
        QVERIFY(QApplication::clipboard()->mimeData()->data("image/svg+xml").contains("<svg"));
    }

    // With no samples at all, Series1 holds only the origin, the average is a single point at x =
    // 0, and the table holds only its empty row.
    void ShorterThanASecondShowsTheOriginAndTheAverage() {
        TBitRateForm form;
        form.InitBitrateGrid();
        form.DrawGraphic(1234.0);
        QCOMPARE(form.Series1()->points(), QList<QPointF>({{0, 0}}));
        QCOMPARE(form.Series2()->points(), QList<QPointF>({{0, 1234.0}}));
        QCOMPARE(form.Model().rowCount(), 1);
    }

    void SampleRunFillsTheGraph() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.OpenFile(Data("sample.mpg"));
        // Five points: the origin plus one for each of the sample's four seconds.
        QCOMPARE(form.BitRateForm().Series1()->count(), 5);  // the origin and four seconds
        QCOMPARE(form.BitRateForm().Model().rowCount(), 5);
        form.BitrateBtnClick();
        QCOMPARE(form.BitRateForm().windowTitle(), QString("Zembra v1.4.0.131 - Video Bitrate"));
    }

    // The sample is variable rate: the buffer is full before the first removal, each of
    // its 100 pictures is a drop, and the buffer line spans the stream.
    void SampleRunFillsTheVbvGraph() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.OpenFile(Data("sample.mpg"));
        QList<QPointF> occupancy = form.VbvForm().Occupancy()->points();
        // Two points per picture, one before and one after its removal, give 200 for the 100
        // pictures.
        QCOMPARE(occupancy.size(), 200);
        // The 1 835 008 bits divided by 1024 give 1792 kilobits.
        QCOMPARE(occupancy.first(), QPointF(0, 1792));  // 1 835 008 bits
        QCOMPARE(occupancy.last().y(), 0.0);
        QCOMPARE(form.VbvForm().BufferSize()->points(),
                 QList<QPointF>({{0, 1792}, {occupancy.last().x(), 1792}}));
        // Labels at round values, the occupancy axis ending at one above the buffer line.
        auto* kilobits =
            qobject_cast<QValueAxis*>(form.VbvForm().Chart()->axes(Qt::Vertical).first());
        // With labels every 500, the first label above 1792 is 2000, which becomes the axis
        // maximum.
        QCOMPARE(kilobits->tickInterval(), 500.0);
        QCOMPARE(kilobits->max(), 2000.0);
        auto* time =
            qobject_cast<QValueAxis*>(form.VbvForm().Chart()->axes(Qt::Horizontal).first());
        QCOMPARE(time->tickInterval(), 1.0);
        form.VbvGraphClick();
        QCOMPARE(form.VbvForm().windowTitle(), QString("Zembra v1.4.0.131 - VBV Buffer"));
        QVERIFY(form.VbvForm().isVisible());
    }

    // The curve a run tells the form reaches the loudness window: silence at the bottom
    // of the scale (the absolute gate), the target across and its tolerance as a band, the
    // loudness axis from label to label.
    void LoudnessCurveReachesItsWindow() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        LoudnessListener& listener = form.LoudnessCurves();
        // The points go at 0.1 s steps. Momentary loudness is minus infinity (silence) below the
        // fifth point, and short-term loudness is silent below the thirtieth.
        listener.BeginLoudnessCurve(0xC0);
        const double silence = -std::numeric_limits<double>::infinity();
        for (int i = 1; i <= 50; ++i) {
            listener.AddLoudnessPoint({i * 0.1, i < 5 ? silence : -20.5, i < 30 ? silence : -23.2});
        }
        listener.DrawLoudnessGraph(-23, 1);
        TLoudnessForm& window = form.LoudnessForm();
        QList<QPointF> momentary = window.Momentary()->points();
        QCOMPARE(momentary.size(), 50);
        // Silence is drawn at −70, the floor of the axis, rather than being dropped.
        QCOMPARE(momentary.first(), QPointF(0.1, -70));
        QCOMPARE(momentary.last(), QPointF(5.0, -20.5));
        QCOMPARE(window.ShortTerm()->points().last(), QPointF(5.0, -23.2));
        // The target line runs from 0 to the last point's time, 5.0 s. A tolerance of 1 around −23
        // gives a band from −24 to −22.
        QCOMPARE(window.Target()->points(), QList<QPointF>({{0, -23}, {5.0, -23}}));
        QVERIFY(window.ToleranceBand()->isVisible());
        QCOMPARE(window.ToleranceBand()->upperSeries()->points().first().y(), -22.0);
        QCOMPARE(window.ToleranceBand()->lowerSeries()->points().first().y(), -24.0);
        auto* lufs = qobject_cast<QValueAxis*>(window.Chart()->axes(Qt::Vertical).first());
        QCOMPARE(lufs->min(), -70.0);
        QCOMPARE(lufs->max(), -10.0);
        QCOMPARE(lufs->tickInterval(), 10.0);

        // A profile without the keys: the curves alone.
        listener.BeginLoudnessCurve(0xC1);
        listener.AddLoudnessPoint({0.1, -30, silence});
        const double notSet = std::numeric_limits<double>::quiet_NaN();
        // A NaN target and tolerance mean the keys are not set, and then the target line and the
        // band are hidden.
        listener.DrawLoudnessGraph(notSet, notSet);
        QCOMPARE(window.Momentary()->points(), QList<QPointF>({{0.1, -30}}));
        QVERIFY(!window.Target()->isVisible());
        QVERIFY(!window.ToleranceBand()->isVisible());

        form.LoudnessBtnClick();
        QCOMPARE(window.windowTitle(), QString("Zembra v1.4.0.131 - Loudness"));
        QVERIFY(window.isVisible());
    }

    void AboutBoxShowsTheVersion() {
        TForm1 form(Data("MpegReference.ini").toStdString());
        // The queued accept fires inside the box's own event loop, which lets About1Click return.
        QTimer::singleShot(0, &form, [&] { form.AboutBox().accept(); });
        form.About1Click();
        QCOMPARE(form.AboutBox().windowTitle(), QString("About Zembra"));
        QCOMPARE(form.AboutBox().Version->text(), QString("Zembra v1.4.0.131"));
        QCOMPARE(form.AboutBox().ProductName->text(), QString("Zembra"));
    }

    // The settings file does not exist at first, so the window opens at its default size of 680 by
    // 520. Closing it writes the file with CRLF line ends and no ProcessPriority key.
    void SettingsOnFirstStartAndWrittenAtClose() {
        QTemporaryDir dir;
        QString settings = dir.filePath("zembra.ini");
        {
            TForm1 form(Data("MpegReference.ini").toStdString(), settings.toStdString());
            form.show();
            QCOMPARE(form.size(), QSize(680, 520));
            form.close();
        }
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = file.readAll();
        QVERIFY(text.contains("[Application]"));
        QVERIFY(text.contains("Version=Zembra v1.4.0.131"));
        QVERIFY(text.contains("FormWidth=680"));
        QVERIFY(text.contains("GOPGridHeight=480"));
        QVERIFY(text.contains("[Format]\r\nPrintOnlyErrors=0"));
        QVERIFY(!text.contains("ProcessPriority"));
    }

    void StoredSettingsAreAppliedAndOtherLinesKept() {
        QTemporaryDir dir;
        QString settings = dir.filePath("zembra.ini");
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The stored file mixes the case of section and key names, and includes a comment line and
        // a foreign section.
        file.write(
            "; operator's note\n[application]\nformwidth=700\nFormHeight=400\n"
            "BitRateGraphWidth=999\nVBVGraphWidth=700\nVBVGraphHeight=380\n[Format]\n"
            "PrintOnlyErrors=1\n[Other]\nKeep=me\n");
        file.close();
        {
            TForm1 form(Data("MpegReference.ini").toStdString(), settings.toStdString());
            form.show();
            // The lower-case section and key are still applied, so names are matched without
            // regard to case.
            QCOMPARE(form.size(), QSize(700, 400));
            QCOMPARE(form.VbvForm().size(), QSize(700, 380));
            QVERIFY(GetPrintOnlyErrors());
            // Before any run, the GOPs and Bitrate buttons are disabled.
            for (QPushButton* button : form.findChildren<QPushButton*>()) {
                if (button->text() == "GOPs" || button->text() == "Bitrate") {
                    QVERIFY(!button->isEnabled());
                }
            }
            form.OpenFile(Data("sample.mpg"));
            // With print-only-errors set, information lines such as the pack count are left out of
            // the report.
            QVERIFY(!form.ReportText().contains("MPEG Packs = 1064"));  // information line
            form.close();
        }
        // The flag is process-wide, so it is cleared here to keep full reports for the slots that
        // follow.
        SetPrintOnlyErrors(false);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = file.readAll();
        // After the write-back, the comment still opens the file, the foreign section survives,
        // and keys the window does not handle keep their stored values.
        QVERIFY(text.startsWith("; operator's note"));
        QVERIFY(text.contains("formwidth=700") || text.contains("FormWidth=700"));
        QVERIFY(text.contains("PrintOnlyErrors=1"));
        QVERIFY(text.contains("[Other]\r\nKeep=me"));
        QVERIFY(text.contains("BitRateGraphWidth=999"));  // never read, never written
        QVERIFY(text.contains("VBVGraphWidth=700"));
    }

    void RefusedSettingsWriteIsShownAndTheWindowStillCloses() {
        QTemporaryDir dir;
        // The folder does not exist, so writing the settings at close must fail.
        std::string settings = dir.filePath("missing/folder/zembra.ini").toStdString();
        TForm1 form(Data("MpegReference.ini").toStdString(), settings);
        QStringList errors;
        form.errorBox = [&](const QString& text) { errors << text; };
        form.show();
        form.close();
        // Exactly one message names the path that could not be written, and the window still
        // hides.
        QCOMPARE(errors, QStringList({QString::fromStdString("Unable to write to " + settings)}));
        QVERIFY(!form.isVisible());
    }

    void ProcessPriorityTexts() {
        // The priority class names map to nice values. Matching is case-sensitive, and any unknown
        // text, including a number, maps to 0.
        QCOMPARE(PriorityNiceValue("REALTIME_PRIORITY_CLASS"), -20);
        QCOMPARE(PriorityNiceValue("HIGH_PRIORITY_CLASS"), -10);
        QCOMPARE(PriorityNiceValue("NORMAL_PRIORITY_CLASS"), 0);
        QCOMPARE(PriorityNiceValue("IDLE_PRIORITY_CLASS"), 19);
        QCOMPARE(PriorityNiceValue("high_priority_class"), 0);
        QCOMPARE(PriorityNiceValue("32"), 0);
    }

    void PrintingToAPdfFileNeedsNoPrinter() {
        QTemporaryDir dir;
        TForm1 form(Data("MpegReference.ini").toStdString(), dir.filePath("z.ini").toStdString());
        form.OpenFile(Data("sample.mpg"));
        QPrinter printer;
        // Printing to a PDF file needs no printer device. The output is checked by its "%PDF-"
        // header and by a size above 2000 bytes.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("report.pdf"));
        QVERIFY(form.PrintReport(printer));
        QCOMPARE(printer.docName(), QString("Zembra v1.0.0.0"));
        QFile pdf(dir.filePath("report.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 2000);
    }

    void DroppedFileIsOpened() {
        QTemporaryDir dir;
        TForm1 form(Data("MpegReference.ini").toStdString(), dir.filePath("z.ini").toStdString());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Data("sample.mpg"))});
        // The drop carries the file's local URL and is handed straight to the handler, which opens
        // the file and runs it as OpenFile does.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        form.dropEvent(&drop);
        QCOMPARE(form.FilePath(), Data("sample.mpg"));
        QCOMPARE(form.VerdictText(), QString("Ok!"));
    }

    void ClosingDuringARunClosesOnceTheRunHasReturned() {
        QTemporaryDir dir;
        TForm1 form(Data("MpegReference.ini").toStdString(), dir.filePath("z.ini").toStdString());
        form.show();
        QTimer::singleShot(0, &form, [&] { form.close(); });  // at the first pump of the run
        // The close request lands while the run is still inside OpenFile. "End." on the
        // second-to-last line shows the run was finished rather than cut off, and the window hides
        // once it returns.
        form.OpenFile(Data("sample.mpg"));
        QVERIFY(!form.isVisible());
        QCOMPARE(form.ReportText().at(form.ReportText().size() - 2), QString("End."));
        QVERIFY(QFile::exists(dir.filePath("z.ini")));  // the settings were written at close
    }

    void SaveWritesCrlfLinesWithTheMark() {
        QTemporaryDir dir;
        TForm1 form(Data("MpegReference.ini").toStdString());
        form.OpenFile(Data("sample.mpg"));
        QString path = dir.filePath("spot.txt");
        QVERIFY(form.SaveReport(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray bytes = saved.readAll();
        // A report line holding a single space sits between the verdict and "End.".
        QVERIFY(bytes.contains("Compliance Test: Pass\r\n \r\nEnd.\r\n"));
        // Every report line, the last one included, ends in CRLF, so the number of CRLFs equals
        // the line count.
        QCOMPARE(bytes.count("\r\n"), form.ReportText().size());
    }
};

// The main creates the application object and runs every private slot. The moc include is needed
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
