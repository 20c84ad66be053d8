#pragma once

namespace tavro::core {

// Loads the account set's WeChat settings (the first row of WXSysSet, on the shared connection)
// into the login state: WeChatPublicId, WeChatClientServer, WeChatClientSAPSW and
// UseSecondCentralServer (Use2 = 1); the stored password is scrambled. Without a row the texts become empty and the flag false.
// Database errors reach the caller. Start-up calls it after the login; the WeChat settings form
// after saving.
void GetSystemWXInfo();

} // namespace tavro::core
