/*
 * Runs org and user commands against a backend that gives canned JSON replies, and compares the
 * printed text, exit status and requests sent. Each test registers replies by method and path
 * before running a command; a reply registered with a query serves just that query, while one
 * registered without it also serves requests that carry one. Registering the same path again
 * replaces the earlier reply, which lets a test go from success to failure within one session.
 * Expected output is mostly matched as whole blocks, so column widths and row order are part of
 * what is checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backendsession.h"

using fwpeer::BackendReply;

namespace {

// The second record is the awkward one: its short name has 36 characters, which overflows the
// table column, and its name holds a two byte letter.
const char* const kOrgs = R"({"data":[)"
                          R"({"type":"organizations","id":"5","attributes":{"name":"Acme Corp","short_name":"acme","default_locale":"en"}},)"
                          R"({"type":"organizations","id":"6","attributes":{"name":"Béta","short_name":"a-very-long-short-name-beyond-thirty","default_locale":"fr"}},)"
                          R"({"type":"organizations","id":"7","attributes":{"name":"Gamma","short_name":"gamma","default_locale":"de"}}]})";

// The attributes are pasted in as raw JSON and the identifiers are not escaped, so callers must
// pass text that is already valid inside JSON.
std::string user(const std::string& id, const std::string& org, const std::string& attributes)
{
    return R"({"type":"users","id":")" + id + R"(","attributes":)" + attributes +
           R"(,"relationships":{"organization":{"data":{"type":"organizations","id":")" + org + R"("}}}})";
}

// Puts a comma before each record except the first; an empty vector gives an empty data array.
std::string users(const std::vector<std::string>& records)
{
    std::string out = R"({"data":[)";
    for (size_t i = 0; i < records.size(); ++i)
        out += (i ? "," : "") + records[i];
    return out + "]}";
}

}  // namespace

TEST(VntadminOrg, ListsInTableAndCsvForm)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kOrgs});
    VntRun r = s.run({"org", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Short names are cut at 30 characters, so the 36 character one ends in "beyond-". The é is
    // padded as one character although it takes two bytes, which keeps the locale column in line.
    EXPECT_NE(r.out.find("\nOrgs:\n"
                         "id           short name                      name                            def_loc\n"
                         "--           ----------                      ----                            -------\n"
                         "5            acme                            Acme Corp                       en     \n"
                         "6            a-very-long-short-name-beyond-  Béta                            fr     \n"),
              std::string::npos)
        << r.out;

    // Only the switch's presence counts.
    r = s.run({"org", "l", "--csv=false"});
    ASSERT_EQ(r.status, 0);
    // The CSV form quotes its values and adds the server address as a last column.
    EXPECT_NE(r.out.find("id,short name,name,def_loc,server\n\"5\",\"acme\",\"Acme Corp\",\"en\",\"" + s.backend.url() +
                         "\"\n"),
              std::string::npos)
        << r.out;
}

TEST(VntadminOrg, OwnersOnePerOwnerOrNotFound)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kOrgs});
    // Covers three situations: org 5 has two owners, org 6 has a user who is not an owner, and org
    // 7 has no users.
    s.backend.on("GET", "/api/v1/users",
                 BackendReply{200, users({user("A", "5", R"({"name":"Ann","email":"ann@x","account_owner":true})"),
                                          user("B", "5", R"({"name":"Bob","email":"bob@x","account_owner":true})"),
                                          user("C", "6", R"({"name":"Cy","email":"cy@x","account_owner":false})")})});
    const VntRun r = s.run({"org", "lo", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Ending shared by the rows: the quoted server address and the line break.
    const std::string u = "\"" + s.backend.url() + "\"\n";
    // Org 5 gets one row per owner. Orgs 6 and 7 still get a row each, with placeholder owner
    // values. CSV rows keep the full 36 character short name that the table would cut.
    EXPECT_NE(r.out.find("id,short name,name,owner,owner email,server\n"
                         "5,\"acme\",\"Acme Corp\",\"Ann\",\"ann@x\"," + u +
                         "5,\"acme\",\"Acme Corp\",\"Bob\",\"bob@x\"," + u +
                         "6,\"a-very-long-short-name-beyond-thirty\",\"Béta\",\"Not Found\",\"not@found\"," + u +
                         "7,\"gamma\",\"Gamma\",\"Not Found\",\"not@found\"," + u),
              std::string::npos)
        << r.out;
}

TEST(VntadminOrg, CreateChecksThenPosts)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    struct Refusal
    {
        std::vector<std::string> args;
        std::string err;
    };
    // The second entry has both a missing name and a bad locale, and the name error wins, which
    // fixes the order of the checks. The third shows that locales are case sensitive.
    const std::vector<Refusal> refusals = {
        {{"org", "create", "-n", "Acme"}, "Error: You must -name and -shortname for the org\n"},
        {{"org", "create", "-sn", "acme", "-l", "xx"}, "Error: You must -name and -shortname for the org\n"},
        {{"org", "c", "-n", "Acme", "-sn", "acme", "-l", "EN"},
         "Error: \"EN\" is not a recognized default_locale [en, es, de, fr]\n"},
    };
    for (const auto& c : refusals) {
        const VntRun r = s.run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(stripColours(r.err), c.err);
    }
    // The refusals come from the arguments alone, before the program even logs in.
    EXPECT_EQ(s.backend.logins(), 0);

    // Tied to this exact query, so it makes just the short name "acme" look taken.
    s.backend.on("GET", "/api/v1/organizations?short_name=acme", BackendReply{200, kOrgs});
    VntRun r = s.run({"org", "create", "-n", "Acme", "-sn", "acme"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: an org with the shortname \"acme\" already exists\n");

    // Serves the other short names with an empty list, which lets the creation go on to the POST.
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, R"({"data":[]})"});
    s.backend.on("POST", "/api/v1/organizations",
                 BackendReply{201, jsonApiOne("organizations", "Q", R"({"name":"New Co","short_name":"new co"})")});
    r = s.run({"org", "create", "-n", "New Co", "-sn", "new co"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No locale specified, defaulting to \"en\"\n"), std::string::npos);
    EXPECT_NE(r.out.find("Created org \"new co\", \"New Co\"\n"), std::string::npos);
    // A space in the short name becomes a plus sign in the query, while the JSON body below
    // carries it unchanged.
    EXPECT_EQ(s.last("GET", "/api/v1/organizations").query, "short_name=new+co");
    const auto sent = nlohmann::json::parse(s.last("POST", "/api/v1/organizations").body);
    EXPECT_EQ(sent["data"]["attributes"]["default_locale"], "en");
    EXPECT_EQ(sent["data"]["attributes"]["short_name"], "new co");

    // Creation accepts 201 but not 200: the status and body of the reply are reported as an error.
    s.backend.on("POST", "/api/v1/organizations", BackendReply{200, "{}"});
    r = s.run({"org", "create", "-n", "New Co", "-sn", "newco", "-l", "de"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "backendClient.AuthenticatedPost(\"organizations\") returned status code 200: {}\n");
}

TEST(VntadminOrg, UpdateAndDeleteAskFirstAndTakeOnlyIdentifiers)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations/5",
                 BackendReply{200, jsonApiOne("organizations", "5", R"({"name":"Acme","short_name":"acme","default_locale":"fr"})")});
    s.backend.on("PATCH", "/api/v1/organizations/5", BackendReply{200, jsonApiOne("organizations", "5", "{}")});
    s.backend.on("DELETE", "/api/v1/organizations/5", BackendReply{204, ""});

    // The locale given equals the stored one, so there is nothing to ask or send, and the exit
    // status is still 0.
    VntRun r = s.run({"org", "update", "-l", "fr", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No changes requested\n"), std::string::npos);

    // Without a locale the update proposes "en"; "n" sends nothing.
    r = s.run({"org", "u", "5"}, "n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Are you sure you want to update org 5\nFrom: [Acme, acme, fr]\nTo:   [Acme, acme, en] (y/n)? "
                         "User canceled\n"),
              std::string::npos)
        << r.out;
    // The question alone must not write anything; declining also ends with status 0.
    EXPECT_EQ(s.backend.count("PATCH", "/api/v1/organizations/5"), 0);

    r = s.run({"org", "update", "-n", "Acme Two", "-l", "es", "5"}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Updated 5\n"), std::string::npos);
    // The changed name and locale travel together in one PATCH.
    auto sent = nlohmann::json::parse(s.last("PATCH", "/api/v1/organizations/5").body);
    EXPECT_EQ(sent["data"]["attributes"]["name"], "Acme Two");
    EXPECT_EQ(sent["data"]["attributes"]["default_locale"], "es");

    r = s.run({"org", "delete", "5"}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The typed answer is not echoed, so the result follows the question on the same line.
    EXPECT_NE(r.out.find("Are you sure you want to delete org \"acme\", \"Acme\" [5] (y/n)? Deleted Org \"Acme\" [5]\n"),
              std::string::npos)
        << r.out;

    // A typed identifier that is no base58 number never reaches a path; "111115" is read as 5.
    s.backend.clearLog();
    // None of these is base58: that alphabet has no zero, no lower case "l" as in "null", and no
    // dot or slash. Put into a path, "../users" would point to a different collection.
    for (const char* bad : {"../users", "5/x", "null", "0"}) {
        r = s.run({"org", "delete", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_NE(r.err.find("invalid org_id"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(s.calls().empty());
    // In base58 a leading 1 is a zero digit, so "111115" and "5" are the same number and the
    // request goes to the short form. The locale is unchanged, so that GET is the only call.
    r = s.run({"org", "update", "-l", "fr", "111115"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.calls(), std::vector<std::string>{"GET /api/v1/organizations/5"});
}

TEST(VntadminOrg, DumpOfAnOrgWithoutSitesPrintsNothing)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations/5", BackendReply{200, jsonApiOne("organizations", "5", "{}")});
    s.backend.on("GET", "/api/v1/sites", BackendReply{200, R"({"data":[]})"});
    const VntRun r = s.run({"org", "dump", "-n", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The sites must be asked for by organization; an empty answer is a normal result, not an
    // error.
    EXPECT_EQ(s.last("GET", "/api/v1/sites").query, "organization_id=5");
}

TEST(VntadminUser, OrgStatsSortedByCountWithAdminShare)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kOrgs});
    // User counts are read with one request per org, so each org has its own canned reply.
    s.backend.on("GET", "/api/v1/users?organization_id=5",
                 BackendReply{200, users({user("A", "5", R"({"org_admin":true})"), user("B", "5", R"({"org_admin":true})"),
                                          user("C", "5", R"({"org_admin":false})")})});
    s.backend.on("GET", "/api/v1/users?organization_id=6", BackendReply{200, R"({"data":[]})"});
    s.backend.on("GET", "/api/v1/users?organization_id=7", BackendReply{200, users({user("D", "7", "{}")})});
    VntRun r = s.run({"user", "org-stats"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string u = s.backend.url();
    // Rows go up by user count: 0, 1, 3, unlike the reply order of 3, 0, 1. Two admins among three
    // users is 66.67 percent, cut to 66. An org with no users shows 0%, and a user without an
    // org_admin attribute counts as no admin.
    EXPECT_NE(stripColours(r.out).find("\n\n0,0%,a-very-long-short-name-beyond-thirty," + u + "\n1,0%,gamma," + u + "\n3,66%,acme," +
                         u + "\n"),
              std::string::npos)
        << r.out;

    // A failed user read prints nothing.
    s.backend.on("GET", "/api/v1/users?organization_id=7", BackendReply{500, "oops"});
    r = s.run({"user", "org-stats"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "getUsers returned error: unexpected status code 500\n");
    // The reply for org 5 was fine, but its row must not appear: rows are held back until the
    // reads have succeeded, so a partial table is never mistaken for a full one.
    EXPECT_EQ(r.out.find(",66%,"), std::string::npos);
}

TEST(VntadminUser, ListWidthsFollowTheLongestValues)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    // User A has the longest name and email; user B leaves out the phone, country code and locale
    // to show how missing values print.
    s.backend.on("GET", "/api/v1/users",
                 BackendReply{200, users({user("A", "5", R"({"name":"Zoë","email":"z@x.io","approved":true,)"
                                                         R"("phone_number":"555","phone_country_code":44,"locale":"de"})"),
                                          user("B", "5", R"({"name":"Al","email":"al@x","superuser":true})")})});
    VntRun r = s.run({"user", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The widths are bytes: "Zoë" is four bytes, so its column is four characters wide.
    EXPECT_NE(r.out.find("\nUsers:\n"
                         "id           org_id       s usr  org a  conf   owner  name  email   phone         cc  loc\n"
                         "--           ------       -----  -----  ----   -----  ----  -----   -----         --  ---\n"
                         "A            5            false  false  true   false  Zoë   z@x.io  555           44   de\n"
                         "B            5            true   false  false  false  Al    al@x                  0      \n"),
              std::string::npos)
        << r.out;

    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, R"({"data":[]})"});
    r = s.run({"user", "list", "-o", "nobody"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "GetOrganizations for nobody returned 0 orgs\n");
    // The one read counted here belongs to the first list: an org name with no match stops the
    // command before users are requested.
    EXPECT_EQ(s.backend.count("GET", "/api/v1/users"), 1);
}

TEST(VntadminUser, PrettyListSkipsServiceAccountsButCountsTheirWidths)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kOrgs});
    // Ann is both owner and admin and must be shown as O. Bo has a country code but no phone
    // number. The service account is there to be left out.
    s.backend.on("GET", "/api/v1/users",
                 BackendReply{200, users({user("A", "5", R"({"name":"Ann","email":"ann@x","account_owner":true,"org_admin":true})"),
                                          user("B", "7", R"({"name":"Bo","email":"b@x","phone_country_code":44})"),
                                          user("C", "5", R"({"name":"Service Account","email":"orgadmin+acme@x"})")})});
    VntRun r = s.run({"user", "pl", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With neither code nor number the phone is a dash; with a code alone it is "44 " including
    // the trailing space. Unlike the org list, these CSV values are not quoted.
    EXPECT_NE(r.out.find("\nUsers (N=Normal A=Admin O=Owner):\nt,id,name,email,phone,org_id,org,org_name\n"
                         "O,A,Ann,ann@x,-,5,acme,Acme Corp\nN,B,Bo,b@x,44 ,7,gamma,Gamma\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Service Account"), std::string::npos);

    r = s.run({"user", "pretty-list"});
    ASSERT_EQ(r.status, 0);
    // The name and email columns are 15 wide, the length of both "Service Account" and
    // "orgadmin+acme@x", although that row is not printed; the visible names would need far less.
    EXPECT_NE(r.out.find("t  name             email            phone             org    org name \n"
                         "-  ----             -----            -----             ---    -------- \n"
                         "O  Ann              ann@x            -                 acme   Acme Corp\n"),
              std::string::npos)
        << r.out;

    // Org 9 is not among the known orgs. A user whose org cannot be resolved fails the whole
    // command instead of being skipped.
    s.backend.on("GET", "/api/v1/users", BackendReply{200, users({user("D", "9", R"({"name":"Lost"})")})});
    r = s.run({"user", "pl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "org 9 not found in map for user D \"Lost\"\n");
}

TEST(VntadminUser, UpdateReadsCountryCodesWithTheirBase)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/users/A",
                 BackendReply{200, jsonApiOne("users", "A", R"({"name":"Ann","email":"a@x","phone_number":"555",)"
                                                            R"("phone_country_code":1,"locale":"en"})")});
    s.backend.on("PATCH", "/api/v1/users/A", BackendReply{200, jsonApiOne("users", "A", "{}")});
    struct Case
    {
        std::vector<std::string> flags;
        std::string to;  // the "To:" line of the question, empty for no change
    };
    // The prefix sets the base: 0x2C is 2*16+12 = 44, and 044 is octal, 4*8+4 = 36. Text that is
    // no number counts as no change. Giving the stored phone number again still asks, because the
    // update also marks the number as verified.
    const std::vector<Case> cases = {
        {{"-cc", "0x2C"}, "To:   [Ann] [a@x] 44 [555 (verified)] loc: en (y/n)? "},
        {{"-cc", "044"}, "To:   [Ann] [a@x] 36 [555 (verified)] loc: en (y/n)? "},
        {{"-cc", "abc"}, ""},
        {{"-p", "555"}, "To:   [Ann] [a@x] 1 [555 (verified)] loc: en (y/n)? "},
        {{"-l", "fr", "-e", "b@x"}, "To:   [Ann] [b@x] 1 [555 (verified)] loc: fr (y/n)? "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"user", "update"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        // The user identifier has to come after the flags, so it is added last.
        args.push_back("A");
        // Answering "n" keeps every case free of writes; cancelling and having nothing to change
        // both end with status 0.
        const VntRun r = s.run(args, "n\n");
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.to.empty())
            EXPECT_NE(r.out.find("No changes requested\n"), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find("From: [Ann] [a@x] 1 [555]            loc: en\n" + c.to + "User canceled\n"),
                      std::string::npos)
                << r.out;
    }
    // Locales are case sensitive here as well, and share the org command's error text.
    const VntRun caps = s.run({"user", "update", "-l", "FR", "A"});
    EXPECT_EQ(caps.status, 1);
    EXPECT_EQ(caps.err, "Error: \"FR\" is not a recognized default_locale [en, es, de, fr]\n");

    const VntRun yes = s.run({"user", "update", "-p", "777", "A"}, "y\n");
    ASSERT_EQ(yes.status, 0);
    const auto sent = nlohmann::json::parse(s.last("PATCH", "/api/v1/users/A").body);
    EXPECT_EQ(sent["data"]["attributes"]["phone_number"], "777");
    // The stored user had no verified mark; it is the update that sets it along with the new
    // number.
    EXPECT_EQ(sent["data"]["attributes"]["phone_verified"], true);

    s.backend.on("DELETE", "/api/v1/users/A", BackendReply{200, ""});
    // With -f the deletion runs although no answer is supplied, and a reply of 200 with an empty
    // body counts as success.
    const VntRun del = s.run({"user", "d", "-f", "A"});
    EXPECT_EQ(del.status, 0);
    EXPECT_NE(del.out.find("Deleted User \"Ann\" [A]\n"), std::string::npos);
}
