#pragma once

#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <memory>

#include "core/tree/content_tree.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/content_tree_view.h"
#include "gui/program_state.h"
#include "gui/unpack_list_box.h"
#include "program_folder.h"
#include "test_doubles.h"
#include "window_doubles.h"

namespace zelq::test {

// The main window started in a program folder of its own, its dialogs answered by a stand-in
// and, unless asked otherwise, the programs it starts too. A test class derives from it and
// calls SetUp() in init() and TearDown() in cleanup().
class MainWindowFixture {
protected:
    void SetUp(bool standInPrograms = true, bool withUnpacker = true)
    {
        ResetProgramState();
        folder = std::make_unique<ProgramFolder>(withUnpacker);
        prompts = std::make_unique<RecordingPrompts>();
        if (standInPrograms)
            services = std::make_unique<RecordingServices>();
    }

    void TearDown()
    {
        window.reset();
        services.reset();
        prompts.reset();
        folder.reset();
    }

    TF_Main &Start()
    {
        window = std::make_unique<TF_Main>(folder->Executable());
        if (!window->FormCreate())
            qFatal("start-up failed");
        return *window;
    }

    // "Load contents" with a stand-in listing of `lines`.
    void LoadListing(const QStringList &lines)
    {
        TF_Main *main = window.get();
        services->onRun = [main, lines](const RecordingServices::Run &) -> std::optional<QString> {
            ProgramFolder::WriteFile(main->Paths().ContentsFile, lines.join(QStringLiteral("\r\n")).toUtf8());
            return std::nullopt;
        };
        QTest::mouseClick(FindControl<QPushButton>(*window, u"Btn_GetContents"_qs), Qt::LeftButton);
        services->onRun = nullptr;
        services->runs.clear();
    }

    // The first node in tree order named `name`.
    NodeId FindNode(const QString &name) const
    {
        const ContentTree &tree = FindControl<ContentTreeView>(*window, u"VT"_qs)->Tree();
        for (NodeId node = tree.First(); node != NoNode; node = tree.Next(node)) {
            if (tree.Name(node) == name)
                return node;
        }
        return NoNode;
    }

    void SetEntries(const QStringList &entries)
    {
        FindControl<UnpackListBox>(*window, u"LB_Unpack"_qs)->Entries().SetEntries(entries);
        window->UpdateUnpackButton(FindControl<UnpackListBox>(*window, u"LB_Unpack"_qs));
    }
    QStringList Entries() const { return FindControl<UnpackListBox>(*window, u"LB_Unpack"_qs)->Entries().Entries(); }

    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<RecordingServices> services;
    std::unique_ptr<TF_Main> window;
};

} // namespace zelq::test
