import { Boxes, History, MonitorPlay, Rocket, UserRound, Wrench, type LucideIcon } from "lucide-react";

export interface NavItem {
  to: string;
  label: string;
  hint: string;
  icon: LucideIcon;
}

export const navItems: readonly NavItem[] = [
  { to: "/", label: "Agent一键安装", hint: "Agent 与软件一键安装", icon: Wrench },
  { to: "/user", label: "用户信息", hint: "账户与 Key 管理", icon: UserRound },
  { to: "/launcher", label: "启动器", hint: "在新终端启动 Agent", icon: Rocket },
  { to: "/skills", label: "技能仓库", hint: "下载并安装技能", icon: Boxes },
  { to: "/session-history", label: "历史记录", hint: "恢复 Agent 对话", icon: History },
  { to: "/terminal", label: "工作台", hint: "启动 Agent CLI", icon: MonitorPlay },
];
