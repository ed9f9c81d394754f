import { create } from "zustand";

/** One open tab of the workbench: a native terminal session and its caption. */
export interface TerminalTab {
  tabId: number;
  terminalId: number;
  label: string;
  cwd: string;
  exited?: boolean;
}

export interface TerminalTabsState {
  tabs: TerminalTab[];
  activeTabId: number | null;
  autoMode: boolean;
  /** Only ever grows, so a tab id is never given twice. */
  nextTabId: number;
  addTab: (tab: Omit<TerminalTab, "tabId">) => TerminalTab;
  removeTab: (tabId: number) => void;
  markTabExited: (tabId: number) => void;
  setActiveTabId: (tabId: number | null) => void;
  setAutoMode: (autoMode: boolean) => void;
}

/**
 * The workbench's tabs, kept in memory for the life of the page document so that sessions keep
 * their tabs while the user is on other pages; nothing of it is stored.
 */
export const createTerminalTabsStore = () =>
  create<TerminalTabsState>()((set, get) => ({
    tabs: [],
    activeTabId: null,
    autoMode: false,
    nextTabId: 1,

    addTab: (tab) => {
      const stored: TerminalTab = { ...tab, tabId: get().nextTabId };
      set((state) => ({ tabs: [...state.tabs, stored], activeTabId: stored.tabId, nextTabId: state.nextTabId + 1 }));
      return stored;
    },

    removeTab: (tabId) =>
      set((state) => {
        const index = state.tabs.findIndex((tab) => tab.tabId === tabId);
        if (index < 0) return state;
        const tabs = state.tabs.filter((tab) => tab.tabId !== tabId);
        if (state.activeTabId !== tabId) return { tabs };
        // The tab that moves into the removed one's place, or the new last one.
        const next = tabs[Math.min(index, tabs.length - 1)];
        return { tabs, activeTabId: next ? next.tabId : null };
      }),

    markTabExited: (tabId) =>
      set((state) =>
        state.tabs.some((tab) => tab.tabId === tabId)
          ? { tabs: state.tabs.map((tab) => (tab.tabId === tabId ? { ...tab, exited: true } : tab)) }
          : state,
      ),

    setActiveTabId: (activeTabId) => set({ activeTabId }),
    setAutoMode: (autoMode) => set({ autoMode }),
  }));

export const useTerminalTabsStore = createTerminalTabsStore();
