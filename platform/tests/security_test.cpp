/*
 * Checks the data-protection calls and the process token against a simulated machine whose user,
 * computer name and administrator flag can change while a test runs. The fixture wraps
 * CryptProtectData and CryptUnprotectData as helpers from vector to vector, so a test seals bytes
 * under one identity, switches identity and tries to open them again. The token test seals
 * nothing: it flips the administrator flag and reads the group list each time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class Protection : public ombrtest::MachineTest {
 protected:
  std::vector<BYTE> seal(const std::vector<BYTE>& plain, DWORD flags) {
    DATA_BLOB in{(DWORD)plain.size(), const_cast<BYTE*>(plain.data())}, out{};
    EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags, &out));
    std::vector<BYTE> env(out.pbData, out.pbData + out.cbData);
    // CryptProtectData allocates the output blob and the caller owns it, so the bytes are copied
    // out before it is freed.
    LocalFree((HLOCAL)out.pbData);
    return env;
  }
  // On refusal this returns false at once and leaves plain unchanged, so a caller can read
  // GetLastError next.
  bool open(const std::vector<BYTE>& env, std::vector<BYTE>& plain) {
    DATA_BLOB in{(DWORD)env.size(), const_cast<BYTE*>(env.data())}, out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
    plain.assign(out.pbData, out.pbData + out.cbData);
    LocalFree((HLOCAL)out.pbData);
    return true;
  }
};

TEST_F(Protection, OnlyTheSameUserOrMachineOpensAnEnvelope) {
  const std::vector<BYTE> secret = {'p', 'a', 's', 's', 0, 1, 2};
  plat_SetUser("alice");
  auto mine = seal(secret, 0);
  auto machine = seal(secret, CRYPTPROTECT_LOCAL_MACHINE);
  EXPECT_NE(mine, secret);
  std::vector<BYTE> got;
  ASSERT_TRUE(open(mine, got));
  EXPECT_EQ(got, secret);
  plat_SetUser("bob");
  EXPECT_FALSE(open(mine, got));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  ASSERT_TRUE(open(machine, got));
  EXPECT_EQ(got, secret);
  plat_SetComputerName("OTHER-PC");
  EXPECT_FALSE(open(machine, got));
}

TEST_F(Protection, DamagedOrForeignBytesAreRefused) {
  auto env = seal({1, 2, 3}, 0);
  std::vector<BYTE> got;
  for (size_t i = 0; i < env.size(); ++i) {
    auto bad = env;
    // One flipped bit at each position in turn shows that no byte of the envelope goes unchecked.
    bad[i] ^= 0x40;
    EXPECT_FALSE(open(bad, got)) << i;
  }
  env.pop_back();
  EXPECT_FALSE(open(env, got));
  EXPECT_FALSE(open({}, got));
  EXPECT_FALSE(open(std::vector<BYTE>(972, 2), got));
  // An empty secret still yields an envelope that opens, unlike the empty envelope refused above.
  auto empty = seal({}, 0);
  ASSERT_TRUE(open(empty, got));
  EXPECT_TRUE(got.empty());
}

}  // namespace

TEST_F(Protection, TheTokenListsTheAdministratorsWhileTheUserIsOne) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr, users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                       0, 0, 0, &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                                       0, 0, 0, &users));
  EXPECT_FALSE(EqualSid(admins, users));
  for (BOOL admin : {TRUE, FALSE}) {
    plat_SetAdministrator(admin);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    BYTE tiny[8];
    // Eight bytes cannot hold the list, so the call fails and reports the size to allocate.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, tiny, sizeof tiny, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    int foundAdmins = 0, foundUsers = 0;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
      // EqualSid gives 1 on a match, so the sums count entries and would also expose a duplicate.
      foundAdmins += EqualSid(groups->Groups[i].Sid, admins);
      foundUsers += EqualSid(groups->Groups[i].Sid, users);
    }
    EXPECT_EQ(foundAdmins, admin ? 1 : 0);
    EXPECT_EQ(foundUsers, 1);
    EXPECT_TRUE(CloseHandle(token));
  }
  EXPECT_FALSE(GetTokenInformation(nullptr, TokenGroups, nullptr, 0, nullptr));
  FreeSid(admins);
  FreeSid(users);
}
