// The descriptors that models open on case files beside the container library's handles (a model's claim
// and hold, a save's turn, the questions whether another model claims a case, an upgrade's copies): what
// one model does leaves the record locks by which the library keeps other processes from writing a file
// that it reads in this process.
#include "model/flumo_run_lock.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"
#include "support/record_locks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::record_lock_on;
namespace fs = std::filesystem;

// A handle of the case file of its own, as another model's reading holds one, in a read span that has
// read: the span holds a record lock on the file until it ends.
class read_span {
public:
    explicit read_span(const std::string& path) : file(path, true)
    {
        file.open('r');
        file.begin_read();
        std::vector<int> next_key(1);
        file.get_int_element("CASE_INFORMATION", "Next_seq_nr", zunto_file::single_elem_uindex, next_key);
    }
    read_span(const read_span&) = delete;
    read_span& operator=(const read_span&) = delete;
    ~read_span()
    {
        if (!ended)
            end();
    }
    // Ends the span and closes the handle: what the end of the span said, "" when all it read was of one
    // state of the file.
    std::string end()
    {
        ended = true;
        std::string said;
        try {
            file.end_read();
        } catch (const zunto_exception& failure) {
            said = failure.what();
        }
        file.close();
        return said;
    }

private:
    zunto_file file;
    bool ended = false;
};

class CaseDescriptors : public flumo_test::RecordTest {};

TEST_F(CaseDescriptors, WhatAModelDoesLeavesTheRecordLocksOfAReadingOfItsCaseInThisProcess)
{
    using model_ptr = std::shared_ptr<flumo_model>;
    const auto model_of = [](const std::string& file) { return std::make_shared<flumo_model>(file, installation()); };
    // Each row gets a copy of its fixture case; what it makes ready comes before the reading begins, and what
    // it returns runs during the reading and tells what it said.
    struct row {
        const char* what;
        const char* fixture;
        std::function<std::function<std::string()>(const std::string& file)> ready;
        std::function<std::string(const std::string& file)> said;
        // The file read stays the case: a file put in its place changes the read one's change time, which
        // the end of the reading takes for a write over it.
        bool stays = true;
    };
    const auto nothing = [](const std::string&) { return std::string(); };
    const row rows[] = {
        {"another model opens the case and goes", "pipeline",
         [&](const std::string& file) {
             return [&, file] {
                 model_of(file);
                 return std::string();
             };
         },
         nothing},
        {"another model closes the case and goes", "pipeline",
         [&](const std::string& file) {
             return [&, file] {
                 model_of(file)->close();
                 return std::string();
             };
         },
         nothing},
        {"a model of the case opens another case", "pipeline",
         [&](const std::string& file) {
             const model_ptr model = model_of(file);
             const std::string other = fixture("every_type");
             return [model, other] {
                 model->initialize(other);
                 return std::string();
             };
         },
         nothing},
        {"a model of the case makes a new case elsewhere", "pipeline",
         [&](const std::string& file) {
             const model_ptr model = model_of(file);
             return [this, model] {
                 model->new_flumo_case(path("new.hxi"));
                 return std::string();
             };
         },
         nothing},
        {"a new case over the case, open in another model, is refused", "pipeline",
         [&](const std::string& file) {
             const model_ptr holder = model_of(file);
             const model_ptr maker = model_of(fixture("every_type"));
             return [holder, maker, file] {
                 return message_of<std::runtime_error>([&] { maker->new_flumo_case(file); });
             };
         },
         [](const std::string& file) {
             return "The case " + file + " is open in another model; close it there before making a new case over it.";
         }},
        {"a save that finds the case saved by another model since is refused", "pipeline",
         [&](const std::string& file) {
             const model_ptr stale = model_of(file);
             model_of(file)->save_model_input();
             return [stale] { return message_of<std::runtime_error>([&] { stale->save_model_input(); }); };
         },
         [](const std::string& file) {
             return "The case file " + file +
                    " was saved by another model or program since this model read it; open it again before saving";
         }},
        {"the question whether another model's run claims the case", "pipeline",
         [](const std::string& file) {
             return [file] { return std::string(flumo_run_lock().taken_elsewhere(file) ? "claimed" : ""); };
         },
         nothing},
        {"an upgrade of the case copies it and replaces it", "old_case",
         [&](const std::string& file) {
             const model_ptr model = model_of(file);
             return [model] {
                 model->upgrade_model();
                 return std::string();
             };
         },
         nothing, false},
    };
    fs::create_directories(path("links"));
    int number = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = path(fmt::format("case{}.hxi", ++number));
        fs::copy_file(std::string(FLUMO_FIXTURE_CASES_DIR) + r.fixture + ".hxi", file);
        // The file read, under a name of its own: a new case or an upgrade puts another file at the path.
        const std::string read_file = path(fmt::format("links/case{}", number));
        fs::create_hard_link(file, read_file);
        const std::function<std::string()> act = r.ready(file);
        read_span reading(file);
        ASSERT_EQ(record_lock_on(read_file), "held");
        EXPECT_EQ(act(), r.said(file));
        EXPECT_EQ(record_lock_on(read_file), "held");
        const std::string ended = reading.end();
        if (r.stays) {
            EXPECT_EQ(ended, "");
        }
    }
}

// A model reads its case while another model of the same case opens and goes, and another process saves
// the case: the save waits until the reading ends, which finds one state of the file.
TEST_F(CaseDescriptors, AnotherProcessSavesTheCaseOnlyAfterAReadingThatAnotherModelOfTheCaseOutlived)
{
    const std::string file = fixture("pipeline");
    // The saver is forked before anything of the case is open here, and waits for the word.
    int go[2];
    int done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t saver = fork();
    if (saver == 0) {
        close(go[1]);
        close(done[0]);
        char word = 0;
        std::string said = "saved";
        if (read(go[0], &word, 1) != 1)
            _exit(2);
        try {
            flumo_model model(file, installation());
            model.get_component("P main").get_property("Length").set_scalar(4321.0f);
            model.save_model_input();
        } catch (const std::exception& failure) {
            said = failure.what();
        }
        _exit(write(done[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
    }
    close(go[0]);
    close(done[1]);

    read_span reading(file);
    {
        const flumo_model other(file, installation()); // opens the case and goes
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    // Long enough for the save of so small a case to have ended, had it not waited for the reading; short
    // enough that the save, which waits a few seconds for a lock before it fails, is still waiting.
    pollfd saved{done[0], POLLIN, 0};
    EXPECT_EQ(poll(&saved, 1, 2000), 0) << "the other process saved during the reading";
    EXPECT_EQ(reading.end(), "");

    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(done[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(done[0]);
    close(go[1]);
    int status = 0;
    waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said, "saved");
    flumo_model reopened(file, installation());
    EXPECT_EQ(reopened.get_component("P main").get_property("Length").get_scalar_float(), 4321.0f);
}

} // namespace
