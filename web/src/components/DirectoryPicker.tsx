import { dialog } from "../bridge";

export interface DirectoryPickerProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  inputClassName?: string;
  buttonClassName?: string;
}

/** A folder field with a "浏览" button that opens the native folder chooser. */
export function DirectoryPicker({
  value,
  onChange,
  placeholder,
  disabled = false,
  inputClassName = "",
  buttonClassName = "",
}: DirectoryPickerProps) {
  const browse = async () => {
    try {
      const chosen = await dialog.openDirectory();
      if (chosen) onChange(chosen);
    } catch {
      // A failed dialog changes nothing and shows nothing, like a cancelled one.
    }
  };

  return (
    <div className="flex items-center gap-2">
      <input
        type="text"
        value={value}
        title={value || undefined}
        placeholder={placeholder}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        className={`min-w-0 flex-1 rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm ${inputClassName}`}
      />
      <button
        type="button"
        title="选择目录"
        disabled={disabled}
        onClick={browse}
        className={`rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm hover:bg-slate-50 ${buttonClassName}`}
      >
        浏览
      </button>
    </div>
  );
}
