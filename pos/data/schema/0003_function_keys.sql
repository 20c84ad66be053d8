-- The function keys the shop may give its own shortcuts: one row per command of the sale screen
-- with its description and default key; NewKeyString holds the shop's key.
ALTER TABLE FuncKeySet ADD COLUMN FunName VARCHAR(30);
ALTER TABLE FuncKeySet ADD COLUMN FuncMemo VARCHAR(50);
ALTER TABLE FuncKeySet ADD COLUMN KeyString VARCHAR(30);
ALTER TABLE FuncKeySet ADD COLUMN NewKeyString VARCHAR(30) DEFAULT '';
ALTER TABLE FuncKeySet ADD COLUMN Memo VARCHAR(100) DEFAULT '';
INSERT INTO FuncKeySet (KeyName, KeyCaption, FunName, FuncMemo, KeyString) VALUES
  ('btDGY', '导购员', 'btDGY', '选择导购员', 'F2'),
  ('btZDZK', '整单折', 'btZDZK', '整单折扣', 'F3'),
  ('btVip', '会员卡', 'btVip', '刷会员卡/储值卡', 'F4'),
  ('btGoods', '商品', 'btGoods', '输入商品', 'F5'),
  ('btQty', '数量', 'btQty', '修改数量', 'F6'),
  ('btPrice', '单价', 'btPrice', '修改单价', 'F7'),
  ('btdiscount', '折扣', 'btdiscount', '单品折扣', 'F8'),
  ('btGift', '赠品', 'btGift', '赠送商品', 'F9'),
  ('btHome', '挂单', 'btHome', '挂起当前销售单', 'F10'),
  ('btend', '取单', 'btend', '取回挂单', 'F11'),
  ('btdeleteForm', '删单', 'btdeleteForm', '删除当前销售单', 'Ctrl+Delete'),
  ('btdeleteLine', '删行', 'btdeleteLine', '删除当前商品行', 'Delete'),
  ('btMemo', '备注', 'btMemo', '商品备注', 'Ctrl+N'),
  ('btPoint', '积分兑换', 'btPoint', '积分兑换', 'Ctrl+L'),
  ('btSave', '上传', 'btSave', '上传销售数据', 'Ctrl+S'),
  ('btdowlond', '下载', 'btdowlond', '下载基本资料', 'Ctrl+X'),
  ('btworkFlag', '切换模式', 'btworkFlag', '切换连网/断网模式', 'Ctrl+Alt+Z'),
  ('btScreen', '锁屏', 'btScreen', '锁定屏幕', 'Ctrl+K'),
  ('btMinMain', '最小化', 'btMinMain', '显示桌面', 'Shift+F1'),
  ('btOpenKeyBox', '小键盘', 'btOpenKeyBox', '屏幕键盘', 'Ctrl+J'),
  ('btgetMoney', '取款', 'btgetMoney', '取款', 'Ctrl+Q'),
  ('btDuScreen', '双屏', 'btDuScreen', '双屏显示', 'Ctrl+D'),
  ('btback', '退货', 'btback', '退货', 'Ctrl+T'),
  ('btclose', '退出', 'btclose', '退出前台销售', 'Esc'),
  ('btGet', '收款', 'btGet', '收款', 'F12'),
  ('bthelp', '帮助', 'bthelp', '帮助', 'F1'),
  ('btForm', '表格', 'btForm', '在表格中修改数量', 'Ctrl+B');
