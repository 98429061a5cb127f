/*
 * Sends files to the simulated gateway and back, and checks what the tool says when the transfer
 * goes wrong. The first test round-trips one file, installs it as an update, then tries wrong
 * argument counts and bad sequence numbers. The second lets the gateway stay silent and expects
 * the configured timeout to end the wait.
 */
#include <gtest/gtest.h>

#include <random>

#include "cli_fixture.h"

TEST(Pt7CliFiles, PostGetAndUpdateApp)
{
    CliGateway gw;
    const auto work = gw.devDir.parent_path();
    // 2048 * 3 + 17 = 6161 bytes, a multiple of neither 2048 nor the 1000-byte download chunk set
    // later, so a short last piece is exercised.
    std::string data(2048 * 3 + 17, '\0');
    // The fixed seed gives the same bytes on each run.
    std::mt19937 gen(7);
    for (auto& c : data) c = static_cast<char>(gen());
    std::ofstream(work / "fw.bin", std::ios::binary) << data;
    std::ofstream(work / "fw.sig", std::ios::binary) << "signature";

    const std::string local = (work / "fw.bin").string();
    const CliRun post = runCli({"pf", local, "stored.bin"});
    EXPECT_EQ(post.status, 0) << post.err;
    EXPECT_EQ(post.out, "sent " + local + " (6161 bytes)\n");
    EXPECT_EQ(gw.peer.file("stored.bin"), data);

    gw.peer.setDownloadChunk(1000);
    const std::string back = (work / "back.bin").string();
    const CliRun get = runCli({"get-file", "stored.bin", back});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "received " + back + " (6161 bytes)\n");
    EXPECT_EQ(slurpFile(back), data);

    EXPECT_EQ(runCli({"update-app", local, (work / "fw.sig").string()}).status, 0);
    // The update files are stored under their bare names, without the local folder.
    EXPECT_EQ(gw.peer.file("fw.bin"), data);
    EXPECT_EQ(gw.peer.file("fw.sig"), "signature");
    EXPECT_EQ(gw.peer.updatedApp(), "fw.bin");

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"get-file", "a"}, {"post-file", "a", "b", "c"}, {"update-app", local}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "invalid usage\n");
    }

    // Affects both directions; the download and the upload word the error differently.
    gw.peer.setFault(Portal7Peer::Fault::WrongSequence);
    const CliRun seq = runCli({"get-file", "stored.bin", back});
    EXPECT_EQ(seq.status, 1);
    EXPECT_EQ(seq.err, "server replies out of sequence\n");
    const CliRun up = runCli({"post-file", local, "again.bin"});
    EXPECT_EQ(up.err, "sequence error\n");
}

TEST(Pt7CliFiles, SilentGatewayFailsWithinTheSetLimit)
{
    CliGateway gw;
    ::setenv("PT7CLI_REPLY_TIMEOUT_MS", "100", 1);
    // Comes after the fixture, whose constructor sets 3000 ms; the shorter limit above replaces
    // it.
    gw.peer.setFault(Portal7Peer::Fault::Silence);
    const CliRun r = runCli({"get-config", "-j"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no reply within 100 ms"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}
