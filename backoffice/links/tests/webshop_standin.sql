-- The web shop the tests and benchmarks talk to: the part of an ECShop database the exchange
-- reads and writes, with its added columns, tables and procedures. Statements are separated by
-- lines holding only "-- @@".
CREATE TABLE ecs_category (cat_id INT AUTO_INCREMENT PRIMARY KEY, cat_name VARCHAR(90) NOT NULL DEFAULT '',
  parent_id INT NOT NULL DEFAULT 0, is_show TINYINT NOT NULL DEFAULT 1, GoodsTypeNo VARCHAR(20) NOT NULL DEFAULT '',
  ParentNo VARCHAR(20) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_brand (brand_id INT AUTO_INCREMENT PRIMARY KEY, brand_name VARCHAR(60) NOT NULL DEFAULT '',
  brand_desc TEXT, site_url VARCHAR(255) NOT NULL DEFAULT '', is_show TINYINT NOT NULL DEFAULT 1,
  BrandNo VARCHAR(20) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_goods (goods_id INT AUTO_INCREMENT PRIMARY KEY, cat_id INT NOT NULL DEFAULT 0,
  goods_sn VARCHAR(60) NOT NULL, goods_name VARCHAR(120) NOT NULL DEFAULT '', brand_id INT NOT NULL DEFAULT 0,
  market_price DECIMAL(10,2) NOT NULL DEFAULT 0, shop_price DECIMAL(10,2) NOT NULL DEFAULT 0,
  GoodsNo VARCHAR(20) NOT NULL DEFAULT '', UNIQUE KEY (goods_sn)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_attribute (attr_id INT AUTO_INCREMENT PRIMARY KEY, attr_name VARCHAR(60) NOT NULL,
  UNIQUE KEY (attr_name)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_goods_attr (goods_attr_id INT AUTO_INCREMENT PRIMARY KEY, goods_id INT NOT NULL, attr_id INT NOT NULL,
  attr_value VARCHAR(100) NOT NULL DEFAULT '', UNIQUE KEY (goods_id, attr_id, attr_value)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_users (user_id INT AUTO_INCREMENT PRIMARY KEY, email VARCHAR(60) NOT NULL DEFAULT '',
  user_name VARCHAR(60) NOT NULL DEFAULT '', password VARCHAR(32) NOT NULL DEFAULT '',
  home_phone VARCHAR(20) NOT NULL DEFAULT '', mobile_phone VARCHAR(20) NOT NULL DEFAULT '',
  ClientNo VARCHAR(20) NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_order_info (order_id INT AUTO_INCREMENT PRIMARY KEY, order_sn VARCHAR(20) NOT NULL, user_id INT NOT NULL DEFAULT 0,
  order_status TINYINT NOT NULL DEFAULT 0, shipping_status TINYINT NOT NULL DEFAULT 0, pay_status TINYINT NOT NULL DEFAULT 0,
  consignee VARCHAR(60) NOT NULL DEFAULT '', address VARCHAR(255) NOT NULL DEFAULT '', tel VARCHAR(60) NOT NULL DEFAULT '',
  mobile VARCHAR(60) NOT NULL DEFAULT '', goods_amount DECIMAL(10,2) NOT NULL DEFAULT 0, shipping_fee DECIMAL(10,2) NOT NULL DEFAULT 0,
  money_paid DECIMAL(10,2) NOT NULL DEFAULT 0, add_time INT NOT NULL DEFAULT 0, confirm_time INT NOT NULL DEFAULT 0,
  pay_time INT NOT NULL DEFAULT 0, shipping_time INT NOT NULL DEFAULT 0, UNIQUE KEY (order_sn)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_order_goods (rec_id INT AUTO_INCREMENT PRIMARY KEY, order_id INT NOT NULL, goods_id INT NOT NULL,
  goods_name VARCHAR(120) NOT NULL DEFAULT '', goods_sn VARCHAR(60) NOT NULL DEFAULT '', goods_number INT NOT NULL DEFAULT 1,
  market_price DECIMAL(10,2) NOT NULL DEFAULT 0, goods_price DECIMAL(10,2) NOT NULL DEFAULT 0,
  goods_attr TEXT, send_number INT NOT NULL DEFAULT 0, ColorName VARCHAR(50) NOT NULL DEFAULT '',
  SizeName VARCHAR(50) NOT NULL DEFAULT '', KEY (order_id)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_delivery_order (delivery_id INT AUTO_INCREMENT PRIMARY KEY, delivery_sn VARCHAR(20) NOT NULL,
  order_sn VARCHAR(20) NOT NULL, order_id INT NOT NULL DEFAULT 0, invoice_no VARCHAR(50) NOT NULL DEFAULT '',
  add_time INT NOT NULL DEFAULT 0, shipping_name VARCHAR(120) NOT NULL DEFAULT '', user_id INT NOT NULL DEFAULT 0,
  action_user VARCHAR(30) NOT NULL DEFAULT '', consignee VARCHAR(60) NOT NULL DEFAULT '',
  address VARCHAR(250) NOT NULL DEFAULT '', tel VARCHAR(60) NOT NULL DEFAULT '', mobile VARCHAR(60) NOT NULL DEFAULT '',
  shipping_fee DECIMAL(10,2) NOT NULL DEFAULT 0) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE ecs_delivery_goods (rec_id INT AUTO_INCREMENT PRIMARY KEY, delivery_id INT NOT NULL, goods_id INT NOT NULL,
  goods_name VARCHAR(120) NOT NULL DEFAULT '', goods_sn VARCHAR(60) NOT NULL DEFAULT '', send_number INT NOT NULL DEFAULT 0,
  KEY (delivery_id)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
CREATE TABLE downlog (DownTable VARCHAR(40) NOT NULL PRIMARY KEY, DownLogNo INT NOT NULL DEFAULT 0) ENGINE=InnoDB
-- @@
INSERT INTO downlog (DownTable, DownLogNo) VALUES ('JBGoodsType',0),('JBBrand',0),('JBGoods',0)
-- @@
CREATE TABLE GoodsTemp (GoodsNo VARCHAR(20), GoodsTypeNo VARCHAR(20), BrandNo VARCHAR(20), GoodsCode VARCHAR(60),
  GoodsName VARCHAR(120), ProduceArea VARCHAR(100), ProduceName VARCHAR(100), Clolor VARCHAR(50), Model VARCHAR(50),
  Weight VARCHAR(20), BaseUnit VARCHAR(20), BRefPrice DOUBLE, SRefPrice DOUBLE, MemberPrice DOUBLE, NetShopPrice DOUBLE,
  Memo VARCHAR(200), Season VARCHAR(10), YearBy VARCHAR(10), ColorName VARCHAR(50), SizeName VARCHAR(50),
  KEY (GoodsCode)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
-- @@
INSERT INTO ecs_attribute (attr_name) VALUES ('颜色'),('尺码')
-- @@
CREATE PROCEDURE P_UploadGoods()
BEGIN
  INSERT INTO ecs_goods (goods_sn, goods_name, cat_id, brand_id, market_price, shop_price, GoodsNo)
    SELECT t.GoodsCode, MIN(t.GoodsName),
      IFNULL((SELECT MIN(c.cat_id) FROM ecs_category c WHERE c.GoodsTypeNo=MIN(t.GoodsTypeNo) AND c.GoodsTypeNo<>''),0),
      IFNULL((SELECT MIN(b.brand_id) FROM ecs_brand b WHERE b.BrandNo=MIN(t.BrandNo) AND b.BrandNo<>''),0),
      IFNULL(MIN(t.SRefPrice),0), IFNULL(MIN(t.NetShopPrice),0), MIN(t.GoodsNo)
    FROM GoodsTemp t GROUP BY t.GoodsCode
    ON DUPLICATE KEY UPDATE goods_name=VALUES(goods_name), cat_id=VALUES(cat_id), brand_id=VALUES(brand_id),
      market_price=VALUES(market_price), shop_price=VALUES(shop_price), GoodsNo=VALUES(GoodsNo);
  INSERT IGNORE INTO ecs_goods_attr (goods_id, attr_id, attr_value)
    SELECT DISTINCT g.goods_id, a.attr_id, t.ColorName FROM GoodsTemp t JOIN ecs_goods g ON g.goods_sn=t.GoodsCode
      JOIN ecs_attribute a ON a.attr_name='颜色' WHERE IFNULL(t.ColorName,'')<>'';
END
-- @@
CREATE PROCEDURE P_SelectORder(IN after INT)
BEGIN
  SELECT o.order_sn AS ORderNo, g.rec_id AS SerialNo, o.user_id AS ClientNo, o.order_status, o.shipping_status, o.pay_status,
    o.consignee, o.address, o.tel, o.mobile, o.goods_amount, o.shipping_fee, o.money_paid,
    FROM_UNIXTIME(o.add_time) AS add_time, FROM_UNIXTIME(o.confirm_time) AS confirm_time,
    FROM_UNIXTIME(o.pay_time) AS pay_time, FROM_UNIXTIME(o.shipping_time) AS shipping_time,
    g.goods_sn, g.goods_name, g.goods_id, o.order_id, g.goods_number, g.market_price, g.goods_price, g.goods_attr,
    g.send_number, g.ColorName, g.SizeName
  FROM ecs_order_info o JOIN ecs_order_goods g ON g.order_id=o.order_id
  WHERE o.order_id>after AND o.pay_status=2 ORDER BY o.order_id, g.rec_id;
END
