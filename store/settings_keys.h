#pragma once
// The keys of the settings rows (SYS: Object = key, Property = value) and the
// default ports, named once for every reader and writer.

namespace SettingKey {
inline constexpr char UsbPort[] = "UsbPort";       // LinkMode: 0 serial port, 1 Ethernet
inline constexpr char CommPort[] = "CommPort";     // serial port number
inline constexpr char ThumbnailW[] = "ThumbnailW"; // thumbnail width, millimetres
inline constexpr char ThumbnailH[] = "ThumbnailH"; // thumbnail height, millimetres
inline constexpr char ShowTandL[] = "ShowTandL";   // multi-supply view mode 0, 1, 2
inline constexpr char Scale43[] = "Scale43";       // "Y" / "N"
inline constexpr char PassMode[] = "PassMode";     // multi-supply poll pass: 0 one by one, 1 all at once
inline constexpr char MultiWindowSize[] = "MultiWindowSize"; // multi-supply window "WxH", pixels
inline constexpr char RemoteIp[] = "Remote_IP";    // single supply's IPv4 address
inline constexpr char RemotePort[] = "Remote_Port";
inline constexpr char LocalIp[] = "Local_IP";
inline constexpr char LocalPort[] = "Local_port";
// The multi-supply console's local UDP port (krn-benchd's unless --local-port
// is given); 0: any free port.
inline constexpr char MultiLocalPort[] = "MultiLocal_port";
// The command server kept on across start-ups: its "[HOST:]PORT" (empty or
// missing: off), "1" for read-only, and the token clients must send.
inline constexpr char ScpiServer[] = "ScpiServer";
inline constexpr char ScpiReadOnly[] = "ScpiReadOnly";
inline constexpr char ScpiToken[] = "ScpiToken";
// The web server kept on across start-ups, as the command server.
inline constexpr char HttpServer[] = "HttpServer";
inline constexpr char HttpControl[] = "HttpControl";
inline constexpr char HttpToken[] = "HttpToken";
inline constexpr char AlarmSound[] = "AlarmSound"; // "Y": a beep with every raised alarm
} // namespace SettingKey

// A supply's UDP port, and the local ports of the two consoles' sockets.
inline constexpr unsigned short DefaultSupplyPort = 4001;
inline constexpr unsigned short DefaultSingleLocalPort = 6008;
inline constexpr unsigned short DefaultMultiLocalPort = 4001;
